#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_process.h"
#include "platform/dos/dos_fixture.h"

namespace {

using commands_test::CommandOutcome;
using commands_test::CommandSetup;
using commands_test::RunMorvelCommand;

constexpr const char* Today = "2027-01-03";  // a Sunday

// Records of the event file, a date line and a text line each, days from Sunday 01/03/2027.
const std::string Records =
    "12/31/2026\r\nThu three days back\r\n"
    "01/01/2027\r\nFri two days back\r\n"
    "01/02/2027\r\nSat yesterday\r\n"
    "01/03/2027\r\nSun today\r\n"
    "01/04/2027\r\nMon tomorrow \x81"
    "ber\r\n"
    "01/17/2027\r\nSun the last day of notice\r\n"
    "01/18/2027\r\nMon beyond the notice\r\n";

// The same days, day first.
const std::string DayFirstRecords =
    "02/01/2027\r\nSat yesterday\r\n"
    "03/01/2027\r\nSun today\r\n"
    "19/01/2027\r\nTue beyond the notice\r\n";

// What the listing prints of the records, in UTF-8.
constexpr const char* TwoBack = "01/01/2027 Fri two days back\n";
constexpr const char* Yesterday = "01/02/2027 Sat yesterday\n";
constexpr const char* TodayLine = "01/03/2027 Sun today\n";
constexpr const char* Tomorrow =
    "01/04/2027 Mon tomorrow \xC3\xBC"
    "ber\n";
constexpr const char* LastDay = "01/17/2027 Sun the last day of notice\n";

struct ListRun {
  ListRun() = default;
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(drive.path() / name, std::ios::binary) << bytes;
  }
  CommandOutcome List(std::vector<std::string> arguments, CommandSetup setup = {}) const {
    setup.args = {"--drive-c", drive.path().string(), "--date", Today, "--list"};
    setup.args.insert(setup.args.end(), arguments.begin(), arguments.end());
    if (setup.unset.empty()) setup.unset = {"NO_COLOR"};
    return RunMorvelCommand(setup);
  }
  dos_test::TempFolder drive;
};

// The window of the main screen's coming view, in the file's order, as lines on standard output.
TEST(ListCommand, PrintsTheComingViewsWindowAsLines) {
  ListRun run;
  run.Put("COMEVENT", "14 \r\n" + Records);
  run.Put("DAYFIRST.EVE", "14 \r\n" + DayFirstRecords);
  run.Put("SHORT.EVE", "1 \r\n" + Records);
  run.Put("EMPTY.EVE", "14 \r\n");
  struct Case {
    const char* intent;
    std::vector<std::string> arguments;
    std::string out;
  };
  const Case cases[] = {
      {"two days back to the days notice",
       {},
       std::string(TwoBack) + Yesterday + TodayLine + Tomorrow + LastDay},
      {"-0 starts today", {"-0"}, std::string(TodayLine) + Tomorrow + LastDay},
      {"-1 starts yesterday", {"-1"}, std::string(Yesterday) + TodayLine + Tomorrow + LastDay},
      {"the file's own days notice ends it",
       {"short.eve"},
       std::string(TwoBack) + Yesterday + TodayLine + Tomorrow},
      {"-u reads day-first dates",
       {"-u", "dayfirst.eve"},
       "02/01/2027 Sat yesterday\n03/01/2027 Sun today\n"},
      {"a file of its header alone lists nothing", {"EMPTY.EVE"}, ""},
      {"more than five arguments are all ignored, as MORVEL ignores them",
       {"short.eve", "-0", "-0", "-0", "-0", "-0"},
       std::string(TwoBack) + Yesterday + TodayLine + Tomorrow + LastDay},
  };
  for (const Case& k : cases) {
    CommandOutcome got = run.List(k.arguments);
    EXPECT_EQ(got.status, 0) << k.intent << "\n" << got.err;
    EXPECT_EQ(got.out, k.out) << k.intent;
    EXPECT_EQ(got.err, "") << k.intent;
  }
}

// A text's bytes below the space are the PC's glyphs, as on the main screen, never control codes
// that a terminal would obey (an ESC there cannot clear the user's screen).
TEST(ListCommand, ControlBytesShowAsTheirGlyphs) {
  ListRun run;
  run.Put("COMEVENT", std::string("14 \r\n01/03/2027\r\nSun \x1b[2J\x07\x7f"
                                  "done\r\n"));
  CommandOutcome got = run.List({});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out,
            "01/03/2027 Sun \xE2\x86\x90[2J\xE2\x80\xA2\xE2\x8C\x82"
            "done\n");
}

// A file that is not there: MORVEL's own words, a status that is not 0, nothing on the output.
TEST(ListCommand, AMissingFileSaysSoAndFails) {
  ListRun run;
  CommandOutcome got = run.List({"nothere.eve"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err, "Morvel file NOTHERE.EVE does not exist.\n");
  EXPECT_EQ(got.out, "");
}

// On a terminal, today's and tomorrow's lines are in the main screen's colours for them (yellow
// and light green), unless NO_COLOR says otherwise; a pipe gets the text alone.
TEST(ListCommand, ColoursTodayAndTomorrowOnATerminalOnly) {
  ListRun run;
  run.Put("COMEVENT", "14 \r\n" + Records);
  // The terminal ends its lines CR LF.
  const std::string plain = "01/01/2027 Fri two days back\r\n01/02/2027 Sat yesterday\r\n";
  const std::string coloured = plain + "\x1b[93m01/03/2027 Sun today\x1b[m\r\n" +
                               "\x1b[92m01/04/2027 Mon tomorrow \xC3\xBC"
                               "ber\x1b[m\r\n" +
                               "01/17/2027 Sun the last day of notice\r\n";
  const std::string uncoloured = plain +
                                 "01/03/2027 Sun today\r\n01/04/2027 Mon tomorrow \xC3\xBC"
                                 "ber\r\n" +
                                 "01/17/2027 Sun the last day of notice\r\n";
  struct Case {
    const char* intent;
    bool terminal;
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string out;
  };
  const Case cases[] = {
      {"a terminal", true, {}, {}, coloured},
      {"NO_COLOR turns them off", true, {"NO_COLOR=1"}, {}, uncoloured},
      {"an empty NO_COLOR does not", true, {"NO_COLOR="}, {}, coloured},
      {"monochrome colours tell no day from another", true, {}, {"-m"}, uncoloured},
      {"a pipe", false, {}, {}, std::string(TwoBack) + Yesterday + TodayLine + Tomorrow + LastDay},
  };
  for (const Case& k : cases) {
    CommandSetup setup;
    setup.outputIsTerminal = k.terminal;
    setup.hasTerminal = k.terminal;
    setup.environment = k.environment;
    setup.unset = {"NO_COLOR"};
    CommandOutcome got = run.List(k.arguments, setup);
    EXPECT_EQ(got.status, 0) << k.intent << "\n" << got.err;
    EXPECT_EQ(got.out, k.out) << k.intent;
  }
}

// A protected file's password is asked on the terminal, never shown there; the listing is of
// the texts unscrambled. Without a terminal, or without the password, nothing is listed.
TEST(ListCommand, AProtectedFileAsksItsPasswordOnTheTerminal) {
  ListRun run;
  // The header's password and the texts after their weekday, each byte doubled.
  auto scrambled = [](const std::string& text) {
    std::string out;
    for (char c : text) out += char(uint8_t(c) * 2);
    return out;
  };
  run.Put("SECRET.EVE", "14 " + scrambled("open sesam") + "\r\n01/03/2027\r\nSun " +
                            scrambled("the treasure") + "\r\n01/20/2027\r\nWed " + scrambled("too late") +
                            "\r\n");
  const std::string asked = "The event file SECRET.EVE is password protected.\n";
  const std::string prompt = "Please enter the password: ";
  const std::string refused = "No password given: SECRET.EVE was not opened.\n";
  struct Case {
    const char* intent;
    bool terminal;
    std::string typed;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"the right password", true, "open sesam\r", 0, "01/03/2027 Sun the treasure\n", asked + prompt + "\n"},
      {"a wrong one is asked again", true, "sesame\ropen sesam\r", 0, "01/03/2027 Sun the treasure\n",
       asked + prompt + "\n" + prompt + "\n"},
      {"keys past the tenth are not taken, as at the main screen", true, "open sesame\r", 0,
       "01/03/2027 Sun the treasure\n", asked + prompt + "\n"},
      {"backspace takes back a key", true, "open sesax\x7Fm\r", 0, "01/03/2027 Sun the treasure\n",
       asked + prompt + "\n"},
      {"Ctrl-C gives up", true, "open\x03", 1, "", asked + prompt + "\n" + refused},
      {"so does Ctrl-D", true, "\x04", 1, "", asked + prompt + "\n" + refused},
      {"and ESC", true, "open\x1b", 1, "", asked + prompt + "\n" + refused},
      {"no terminal to ask on", false, "", 1, "",
       "The event file SECRET.EVE is password protected, and there is no terminal to ask the password on.\n"},
  };
  for (const Case& k : cases) {
    CommandSetup setup;
    setup.hasTerminal = k.terminal;
    setup.typeAfter = prompt;
    setup.typed = k.typed;
    CommandOutcome got = run.List({"secret.eve"}, setup);
    EXPECT_EQ(got.status, k.status) << k.intent;
    EXPECT_EQ(got.out, k.out) << k.intent;
    EXPECT_EQ(got.err, k.err) << k.intent;
    EXPECT_EQ(got.terminal, "") << k.intent << ": nothing typed shows";
  }
}

// A kill or a hang-up while the password is asked ends the run with the terminal's echo back:
// the shell after it must not be left typing blind.
TEST(ListCommand, AnEndingSignalAtThePasswordPutsTheTerminalBack) {
  ListRun run;
  run.Put("SECRET.EVE", "14 \xDE\xE0\xCA\r\n01/03/2027\r\nSun x\r\n");  // the password "oped", doubled
  for (int sig : {SIGTERM, SIGHUP}) {
    int master = -1;
    pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string binary = commands_test::MorvelBinary(), drive = run.drive.path().string();
      ::execl(binary.c_str(), binary.c_str(), "--drive-c", drive.c_str(), "--date", Today, "--list",
              "secret.eve", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::string shown;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (shown.find("password: ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char bytes[256];
      ssize_t n = ::read(master, bytes, sizeof bytes);
      if (n <= 0) break;
      shown.append(bytes, size_t(n));
    }
    ASSERT_NE(shown.find("password: "), std::string::npos) << shown;
    termios asking{};
    ::tcgetattr(master, &asking);
    EXPECT_FALSE(asking.c_lflag & ECHO) << "the password is asked without echo";
    ::kill(child, sig);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "the signal ends it as it would have";
    termios after{};
    ::tcgetattr(master, &after);
    EXPECT_TRUE(after.c_lflag & ECHO) << "signal " << sig;
    EXPECT_TRUE(after.c_lflag & ICANON) << "signal " << sig;
    ::close(master);
  }
}

}  // namespace
