// The real morvel binary in a real terminal (tmux): the first-run set-up, an event added for
// today and shown in today's colour, and ESC giving the shell's screen back as it was.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/tmux.h"

namespace {

using testing_support::Tmux;

std::string LineWith(const std::string& screen, const std::string& text) {
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) != std::string::npos) return line;
  }
  return {};
}

TEST(TerminalRun, FirstRunAddAnEventAndLeave) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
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

TEST(TerminalRun, RunTimeErrorIsShownAfterTheTerminalIsBack) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  auto drive = std::filesystem::temp_directory_path() / ("morvel-e2e-err-" + std::to_string(::getpid()));
  // A folder where the event file should be: the first-run set-up cannot create it.
  std::filesystem::create_directories(drive / "COMEVENT");
  Tmux tmux(90, 30);
  tmux.Start("echo SHELL-SCREEN-MARK; " MORVEL_BINARY_DIR "/morvel --drive-c " + drive.string() +
             "; echo EXITED $?; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("how many days notice")) << tmux.Capture();
  tmux.Send("-l 14");
  tmux.Send("Enter");
  tmux.Send("Enter");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("EXITED 5")) << tmux.Capture();
  std::string back = tmux.Capture();
  EXPECT_NE(back.find("SHELL-SCREEN-MARK"), std::string::npos) << back;
  // On the screen the set-up left behind, and not repeated by the notice on standard error.
  const std::string report = "Runtime error 5 (file access denied) on c:\\comevent";
  size_t at = back.find(report);
  EXPECT_NE(at, std::string::npos) << back;
  EXPECT_EQ(back.find(report, at + 1), std::string::npos) << "shown twice:\n" << back;
  std::filesystem::remove_all(drive);
}

}  // namespace
