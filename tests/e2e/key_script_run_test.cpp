// The real mrvkeys binary run headless on key scripts, as a user's automation runs it: the
// modifier chords of the README, written as they stand, with no TICKS between their tokens.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct BinaryRun {
  int status = -1;
  std::string screen;  // what --screen printed
};

BinaryRun RunBinary(const std::string& program, const std::filesystem::path& drive, const std::string& script,
                    const std::string& arguments = "") {
  std::string command = MORVEL_BINARY_DIR "/" + program + " --drive-c " + drive.string() +
                        " --screen --keys '" + script + "' " + arguments + " 2>/dev/null";
  BinaryRun run;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return run;
  std::array<char, 4096> buf;
  for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) run.screen.append(buf.data(), n);
  int status = ::pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(KeyScriptRun, ModifierChordsWorkAsWrittenWithoutTicks) {
  struct Case {
    const char* script;
    int status;
    const char* file;  // MRVHOTK.CFG afterwards; empty: none written
    const char* intent;
  };
  const Case cases[] = {
      {"+CTRL +LSHIFT -LSHIFT -CTRL ENTER \"y\"", 0, "042A\r\nCTRL-Left Shift\r\n",
       "MORVEL's default hot key, Ctrl held then left Shift"},
      {"+CTRL +ALT -ALT -CTRL \"q\" \"y\"", 0, "0C10\r\nCTRL-ALT-Q\r\n",
       "Ctrl, then Alt, then Q: each shift key is seen at its own prompt"},
      {"+CTRL +ALT +LSHIFT -LSHIFT -ALT -CTRL \"y\"", 0, "0C2A\r\nCTRL-ALT-Left Shift\r\n",
       "three shift keys held one after another"},
      {"+CTRL +ALT -ALT -CTRL \"q\" ENTER \"y\"", 3, "",
       "Q is the third key, so ENTER answers \"Is this correct?\": the dialog starts again and "
       "\"y\" is typed at its first prompt"},
  };
  for (const Case& c : cases) {
    auto drive = std::filesystem::temp_directory_path() / ("morvel-e2e-keys-" + std::to_string(::getpid()));
    std::filesystem::create_directories(drive);
    BinaryRun run = RunBinary("mrvkeys", drive, c.script);
    EXPECT_EQ(run.status, c.status) << c.intent << "\n" << run.screen;
    EXPECT_EQ(Read(drive / "MRVHOTK.CFG"), c.file) << c.intent << "\n" << run.screen;
    std::filesystem::remove_all(drive);
  }
}

// Ctrl-Alt-Del, pressed while MORVEL waits in its first-run set-up, restarts the PC: the session
// ends at once with its own status, the screen as it was printed, nothing written.
TEST(KeyScriptRun, CtrlAltDelEndsTheSession) {
  auto drive = std::filesystem::temp_directory_path() / ("morvel-e2e-reset-" + std::to_string(::getpid()));
  std::filesystem::create_directories(drive);
  BinaryRun run = RunBinary("morvel", drive, "+CTRL +ALT DEL -ALT -CTRL ESC ESC ESC");
  EXPECT_EQ(run.status, 71) << run.screen;
  EXPECT_NE(run.screen.find("--"), std::string::npos) << "the screen is printed as at any end";
  EXPECT_TRUE(std::filesystem::is_empty(drive)) << "nothing written";
  std::filesystem::remove_all(drive);
}

// Each pop-up opens the event file; one left open per visit would use up the copy's file
// handles after fifteen visits, and the next visit would take the file for missing and offer
// the first-run set-up over the user's events.
TEST(KeyScriptRun, TwentyPopUpsInARowEachListTheEvents) {
  auto drive = std::filesystem::temp_directory_path() / ("morvel-e2e-popups-" + std::to_string(::getpid()));
  std::filesystem::create_directories(drive);
  const std::string events = "14 \r\n03/15/1993\r\nMon Dentist\r\n";
  std::ofstream(drive / "COMEVENT", std::ios::binary) << events;
  std::string script;
  for (int visit = 0; visit < 20; ++visit) script += "+CTRL +LSHIFT -LSHIFT -CTRL ESC ";
  script += "+CTRL +LSHIFT -LSHIFT -CTRL SNAP ESC \"exit\" ENTER";
  BinaryRun run = RunBinary("morvel --date 1993-03-15", drive, script, "-c");
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_NE(run.screen.find("03/15/1993 Mon Dentist"), std::string::npos) << run.screen;
  EXPECT_EQ(Read(drive / "COMEVENT"), events);
  std::error_code ec;
  std::filesystem::permissions(drive / "COMEVENT", std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(drive, ec);
}

// A script written in UTF-8, as a user's editor saves it: a letter beyond ASCII reaches MORVEL
// as its code page 437 code, and the file holds that code; the screen print gives it back in
// UTF-8.
TEST(KeyScriptRun, AScriptsLettersBeyondAsciiReachTheEventFileInCodePage437) {
  auto drive = std::filesystem::temp_directory_path() / ("morvel-e2e-utf8-" + std::to_string(::getpid()));
  std::filesystem::create_directories(drive);
  std::ofstream(drive / "COMEVENT", std::ios::binary) << "14 \r\n";
  BinaryRun run =
      RunBinary("morvel --date 1993-03-15", drive, "F2 ENTER \"Dr. M\xC3\xBCller\" ENTER ENTER SNAP ESC");
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_NE(run.screen.find("03/15/1993 Mon Dr. M\xC3\xBCller"), std::string::npos) << run.screen;
  EXPECT_EQ(Read(drive / "COMEVENT"), "14 \r\n03/15/1993\r\nMon Dr. M\x81ller\r\n");
  std::error_code ec;
  std::filesystem::permissions(drive / "COMEVENT", std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(drive, ec);
}

// The screen prints of a run, one per SNAP and one at the end.
std::vector<std::string> Prints(const std::string& screen) {
  std::vector<std::string> prints;
  constexpr std::string_view End = "--\n";
  size_t start = 0;
  for (size_t end; (end = screen.find(End, start)) != std::string::npos; start = end + End.size()) {
    prints.push_back(screen.substr(start, end - start));
  }
  return prints;
}

// A key script means the same whatever store the resident copy swaps to: the keys after a hot
// key wait for the pop-up to ask for them, and the keys after its ESC for the program under it.
// An exchange with the swap files makes dozens of DOS calls, one with expanded or extended
// memory none; the screens are the conventional copy's, but for the install line.
TEST(KeyScriptRun, AScriptMeansTheSameWhateverStoreTheResidentCopySwapsTo) {
  const std::string hotkey = "+CTRL TICKS:2 +LSHIFT TICKS:2 -LSHIFT TICKS:2 -CTRL";
  struct Script {
    const char* intent;
    std::string keys;
    size_t print;       // the print that shows
    const char* shows;  // this
  };
  const Script scripts[] = {
      {"time at the prompt, then the hot key: it pops up over the prompt, and ESC ends the pop-up",
       "TICKS:5 " + hotkey + " TICKS:10 SNAP ESC", 0, "Active Event File: c:\\comevent"},
      {"a hot key right after a pop-up's ESC pops up again over the MORVEL at the prompt, and its "
       "ESC ends that pop-up, not that MORVEL",
       "\"morvel other\" ENTER " + hotkey + " ESC " + hotkey + " ESC SNAP", 0, "Active Event File: OTHER"},
  };
  struct Store {
    const char* name;
    const char* options;  // the host's
    const char* install;  // MORVEL's own
  };
  const Store stores[] = {
      {"conventional", "", "-c"},
      {"expanded memory", "--ems 1024", "-s"},
      {"extended memory", "--xms 1024", "-s"},
      {"disk", "", "-s"},
  };
  const std::string events = "14 \r\n12/25/1993\r\nSat Xmas\r\n";
  for (const Script& script : scripts) {
    std::vector<std::string> conventional;
    for (const Store& store : stores) {
      auto drive =
          std::filesystem::temp_directory_path() / ("morvel-e2e-stores-" + std::to_string(::getpid()));
      std::filesystem::create_directories(drive);
      std::ofstream(drive / "COMEVENT", std::ios::binary) << events;
      std::ofstream(drive / "OTHER", std::ios::binary) << events;
      BinaryRun run = RunBinary(std::string("morvel --date 1993-12-25 ") + store.options, drive, script.keys,
                                store.install);
      std::string context = std::string(script.intent) + ", " + store.name + "\n" + run.screen;
      EXPECT_EQ(run.status, 3) << context << ": the script ran out while a program waited";
      std::vector<std::string> prints = Prints(run.screen);
      ASSERT_GT(prints.size(), script.print) << context;
      EXPECT_NE(prints[script.print].find(script.shows), std::string::npos) << context;
      for (std::string& print : prints) {
        if (size_t at = print.find("as a swapping TSR"); at != std::string::npos) {
          print.replace(at, std::strlen("as a swapping TSR"), "as a conventional TSR");
        }
      }
      if (conventional.empty()) {
        conventional = prints;
      } else {
        EXPECT_EQ(prints, conventional) << context;
      }
      std::error_code ec;
      for (const char* file : {"COMEVENT", "OTHER"}) {
        std::filesystem::permissions(drive / file, std::filesystem::perms::owner_all, ec);
      }
      std::filesystem::remove_all(drive, ec);
    }
  }
}

// A visit whose event file lies in a folder that does not exist fails at the set-up's first
// save, and its notice names the event file as the user gave it: how the save makes the file is
// an inner detail, and a name the user never gave would send them looking for the wrong file.
TEST(KeyScriptRun, AFailingVisitNamesTheEventFileTheUserGave) {
  const std::string setUp = "\"14\" ENTER ENTER ENTER";
  const std::string hotkey = "+CTRL +LSHIFT -LSHIFT -CTRL ";
  struct Case {
    const char* intent;
    std::string program;  // with the host's options
    std::string keys;
    const char* install;  // MORVEL's own option before the file
  };
  const Case cases[] = {
      {"MORVEL at the prompt", "morvel", setUp, ""},
      {"the pop-up of a conventional copy", "morvel", hotkey + setUp + " SNAP ESC", "-c"},
      {"the pop-up of a copy that swaps to disk", "morvel", hotkey + setUp + " SNAP ESC", "-s"},
      {"the pop-up of a copy that swaps to expanded memory", "morvel --ems 1024",
       hotkey + setUp + " SNAP ESC", "-s"},
  };
  for (const Case& c : cases) {
    auto drive = std::filesystem::temp_directory_path() / ("morvel-e2e-nodir-" + std::to_string(::getpid()));
    std::filesystem::create_directories(drive);
    BinaryRun run = RunBinary(c.program + " --date 1993-12-25", drive, c.keys,
                              std::string(c.install) + " 'c:\\nodir\\x'");
    EXPECT_NE(run.screen.find("Runtime error 3 (path not found) on C:\\NODIR\\X"), std::string::npos)
        << c.intent << "\n"
        << run.screen;
    EXPECT_EQ(run.screen.find("$$$"), std::string::npos) << c.intent << "\n" << run.screen;
    EXPECT_TRUE(std::filesystem::is_empty(drive)) << c.intent << ": nothing made on the drive";
    std::filesystem::remove_all(drive);
  }
}

}  // namespace
