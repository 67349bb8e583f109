// The real morvel binary in a real terminal (tmux): it takes the screen over, answers keys, and
// gives the shell's screen back as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "support/tmux.h"

namespace {

using testing_support::Tmux;

TEST(TerminalRun, CheckScreenEchoesKeysAndGivesTheScreenBack) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  auto drive = std::filesystem::temp_directory_path() / ("morvel-e2e-" + std::to_string(::getpid()));
  std::filesystem::create_directories(drive);
  Tmux tmux(90, 30);
  tmux.Start("echo SHELL-SCREEN-MARK; " MORVEL_BINARY_DIR "/morvel --drive-c " + drive.string() +
             "; echo EXITED $?; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("MORVEL terminal check")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("SHELL-SCREEN-MARK"), std::string::npos) << "the alternate screen is in use";
  tmux.Send("-l x");
  EXPECT_TRUE(tmux.WaitFor("character 78 'x'")) << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("EXITED 0")) << tmux.Capture();
  std::string back = tmux.Capture();
  EXPECT_NE(back.find("SHELL-SCREEN-MARK"), std::string::npos) << back;
  EXPECT_EQ(back.find("MORVEL terminal check"), std::string::npos) << back;
  std::filesystem::remove_all(drive);
}

}  // namespace
