// The real mrvkeys binary run headless on key scripts, as a user's automation runs it: the
// modifier chords of the README, written as they stand, with no TICKS between their tokens.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct BinaryRun {
  int status = -1;
  std::string screen;  // what --screen printed
};

BinaryRun RunBinary(const std::string& program, const std::filesystem::path& drive, const std::string& script,
                    const std::string& arguments = "") {
  std::string command = MORVEL_BINARY_DIR "/" + program + " --drive-c " + drive.string() + " --screen --keys '" +
                        script + "' " + arguments + " 2>/dev/null";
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

}  // namespace
