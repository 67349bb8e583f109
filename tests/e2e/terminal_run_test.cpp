// The real binaries in a real terminal (tmux): the first-run set-up, an event added for today
// and shown in today's colour, ESC giving the shell's screen back as it was; a paste, the host's
// key that ends a session, and quick exits that leave nothing behind for the shell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/tmux.h"

namespace {

using TerminalRun = testing_support::InTmux;

using testing_support::Tmux;

std::string LineWith(const std::string& screen, const std::string& text) {
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) != std::string::npos) return line;
  }
  return {};
}

TEST_F(TerminalRun, FirstRunAddAnEventAndLeave) {
  auto drive = std::filesystem::temp_directory_path() / ("morvel-e2e-" + std::to_string(::getpid()));
  std::filesystem::create_directories(drive);
  Tmux tmux(90, 30);
  tmux.Start("echo SHELL-SCREEN-MARK; " MORVEL_BINARY_DIR "/morvel --drive-c " + drive.string() +
             " --date 1993-03-15; echo EXITED $?; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("how many days notice")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("SHELL-SCREEN-MARK"), std::string::npos) << "the alternate screen is in use";
  tmux.Send("-l 14");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("Enter a PASSWORD")) << tmux.Capture();
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("confirmation")) << tmux.Capture();
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("There are no coming events")) << tmux.Capture();

  tmux.Send("F2");
  ASSERT_TRUE(tmux.WaitFor("Enter the date of the event (mm/dd/yyyy):")) << tmux.Capture();
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("Enter event:")) << tmux.Capture();
  tmux.Send("-l 'Dentist at 3pm'");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("Duplicate? [N]")) << tmux.Capture();
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("03/15/1993 Mon Dentist at 3pm")) << tmux.Capture();
  // Today's colour is yellow: bright yellow in the terminal's palette (SGR 93).
  std::string coloured = LineWith(tmux.Capture(true), "Dentist at 3pm");
  EXPECT_NE(coloured.find("93"), std::string::npos) << coloured;

  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("EXITED 0")) << tmux.Capture();
  std::string back = tmux.Capture();
  EXPECT_NE(back.find("SHELL-SCREEN-MARK"), std::string::npos) << back;
  EXPECT_EQ(back.find("Dentist"), std::string::npos) << back;
  std::filesystem::permissions(drive / "COMEVENT", std::filesystem::perms::owner_all);
  std::filesystem::remove_all(drive);
}

TEST_F(TerminalRun, RunTimeErrorIsShownAfterTheTerminalIsBack) {
  auto drive = std::filesystem::temp_directory_path() / ("morvel-e2e-err-" + std::to_string(::getpid()));
  // A folder where the event file should be: it is there, so no set-up makes a new one, and it
  // cannot be opened.
  std::filesystem::create_directories(drive / "COMEVENT");
  Tmux tmux(90, 30);
  tmux.Start("echo SHELL-SCREEN-MARK; " MORVEL_BINARY_DIR "/morvel --drive-c " + drive.string() +
             "; echo EXITED $?; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("EXITED 5")) << tmux.Capture();
  std::string back = tmux.Capture();
  EXPECT_NE(back.find("SHELL-SCREEN-MARK"), std::string::npos) << back;
  EXPECT_EQ(back.find("how many days notice"), std::string::npos) << back;
  // On the screen MORVEL left behind, and not repeated by the notice on standard error.
  const std::string report = "Runtime error 5 (file access denied) on c:\\comevent";
  size_t at = back.find(report);
  EXPECT_NE(at, std::string::npos) << back;
  EXPECT_EQ(back.find(report, at + 1), std::string::npos) << "shown twice:\n" << back;
  std::filesystem::remove_all(drive);
}

// A drive C: with an event file of one event, removed at the end.
struct Drive {
  explicit Drive(const std::string& name)
      : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
    std::ofstream(path / "COMEVENT", std::ios::binary) << "14 \r\n03/16/1993\r\nTue dentist\r\n";
  }
  ~Drive() {
    std::error_code ec;
    std::filesystem::permissions(path / "COMEVENT", std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

TEST_F(TerminalRun, APasteReachesTheAddDialogWhole) {
  Drive drive("morvel-e2e-paste");
  Tmux tmux(90, 30);
  tmux.Start(MORVEL_BINARY_DIR "/morvel --drive-c " + drive.path.string() +
             " --date 1993-03-15; echo EXITED $?; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("Tue dentist")) << tmux.Capture();
  tmux.Send("F2");
  ASSERT_TRUE(tmux.WaitFor("Enter the date of the event")) << tmux.Capture();
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("Enter event:")) << tmux.Capture();
  // Longer than the field: its first 64 characters are the event, the rest is read and dropped.
  std::string text;
  while (text.size() < 200) text += "Call Mr. O'Neil (555-0199) about the X-ray & BRING forms; ";
  text.resize(200);
  tmux.Paste(text);
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("Duplicate? [N]")) << tmux.Capture();
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("03/15/1993 Mon " + text.substr(0, 30))) << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("EXITED 0")) << tmux.Capture();
  std::ifstream file(drive.path / "COMEVENT", std::ios::binary);
  std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("03/15/1993\r\nMon " + text.substr(0, 64) + "\r\n"), std::string::npos) << saved;
}

TEST_F(TerminalRun, CtrlBackslashEndsTheSessionAndGivesTheTerminalBack) {
  Drive drive("morvel-e2e-stop");
  Tmux tmux(90, 30);
  // The shell reads the terminal's line mode back once morvel is gone: "icanon", or
  // "-icanon" when the terminal was left raw.
  tmux.Start(
      "echo SHELL-SCREEN-MARK; " MORVEL_BINARY_DIR "/morvel --drive-c " + drive.path.string() +
      " --date 1993-03-15; echo EXITED $?; echo \"MODES[$(stty -a | grep -o -- '-*icanon')]\"; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("Tue dentist")) << tmux.Capture();
  tmux.Send("F2");  // in the middle of a dialog
  ASSERT_TRUE(tmux.WaitFor("Enter the date of the event")) << tmux.Capture();
  tmux.Send("'C-\\'");
  ASSERT_TRUE(tmux.WaitFor("EXITED 131")) << tmux.Capture();
  // The modes are read by a command of their own after the status line: waited for, not
  // taken from the screen as the status shows.
  ASSERT_TRUE(tmux.WaitFor("icanon]")) << tmux.Capture();
  std::string back = tmux.Capture();
  EXPECT_NE(back.find("SHELL-SCREEN-MARK"), std::string::npos) << back;
  EXPECT_NE(back.find("MODES[icanon]"), std::string::npos) << "the terminal's modes are back: " << back;
}

TEST_F(TerminalRun, QuickExitsLeaveNoTerminalAnswersForTheShell) {
  Drive drive("morvel-e2e-quick");
  Tmux tmux(90, 30);
  // Each run (an unload with nothing resident, and MRVCONV without an archive) asks the
  // terminal for its keyboard protocol and ends before the answer can come;
  // whatever the shell then reads is printed between the brackets.
  std::string runs = "for i in 1 2 3 4 5 6 7 8 9 10; do " MORVEL_BINARY_DIR "/morvel --drive-c " +
                     drive.path.string() + " -r >/dev/null 2>&1; " MORVEL_BINARY_DIR "/mrvconv --drive-c " +
                     drive.path.string() + " >/dev/null 2>&1; done";
  tmux.Start(runs + "; read -r -t 1 leaked; echo \"LEFT[$leaked]\"; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("LEFT[", 20000)) << tmux.Capture();
  std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("LEFT[]"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("1;2c"), std::string::npos) << "an answer was echoed: " << screen;
}

}  // namespace
