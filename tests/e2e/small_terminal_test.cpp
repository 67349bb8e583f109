// The real morvel binary in a terminal smaller than the PC's screen (tmux at xterm's default
// 80x24), and over a shell that $SHELL cannot give: the user is told, sees what fits, and ESC
// or F1 still leaves MORVEL.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos_fixture.h"
#include "support/tmux.h"

namespace {

using SmallTerminal = testing_support::InTmux;

using testing_support::Tmux;

constexpr const char* Prompt = "SH$";  // PS1 is "SH$ "; tmux's capture drops the blank
constexpr const char* Dentist = "03/15/1993 Mon Dentist";
constexpr const char* Hint =
    "Rows 24-25 need a terminal of 80x25 (this one is 80x24); ESC or F1 leaves MORVEL";

// A drive with one event today, and the host options that use it.
struct Drive {
  Drive() { dos_test::WriteHostFile(folder.path() / "COMEVENT", "14 \r\n03/15/1993\r\nMon Dentist\r\n"); }
  std::string Options() const { return "--date 1993-03-15 --drive-c " + folder.path().string(); }
  dos_test::TempFolder folder;
};

// Over the shell in 80x24: the install lines say what a pop-up will be; it shows its first 23
// rows and the hint; a key that is not ESC or F1 reaches neither MORVEL nor the shell, and ESC
// and F1 each put the shell's screen back.
TEST_F(SmallTerminal, OverTheShellThePopUpShowsWhatFitsAndEscOrF1LeavesIt) {
  Drive drive;
  Tmux tmux(80, 24);
  tmux.Start(std::string("PS1='") + Prompt + " ' " MORVEL_BINARY_DIR "/morvel --over-shell --shell-command " +
             "'bash --norc --noprofile' " + drive.Options() + "; echo EXITED $?; sleep 30");
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  std::string shellScreen = tmux.Capture();
  EXPECT_NE(
      shellScreen.find("morvel: this terminal is 80x24, smaller than MORVEL's screen (80x25): until it\n"
                       "grows, a pop-up shows its first 23 rows and takes only ESC or F1, to leave."),
      std::string::npos)
      << shellScreen;

  for (const char* leave : {"Escape", "F1"}) {
    SCOPED_TRACE(leave);
    tmux.Send("C-]");
    ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
    ASSERT_TRUE(tmux.WaitFor(Hint)) << tmux.Capture();
    // F2 would open the add dialog, which the key that leaves would only close.
    tmux.Send("F2");
    tmux.Send(leave);
    ASSERT_TRUE(tmux.WaitForScreen(shellScreen)) << "the shell's screen back:\n" << tmux.Capture();
  }
  tmux.Send("-l 'exit 4'");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("EXITED 4")) << tmux.Capture();
}

// MORVEL on its own in 80x24 shows its first rows and the hint, takes ESC to leave, and is
// whole again once the window grows.
TEST_F(SmallTerminal, MorvelShowsItsFirstRowsUntilTheWindowGrows) {
  Drive drive;
  Tmux tmux(80, 24);
  tmux.Start(MORVEL_BINARY_DIR "/morvel " + drive.Options() + "; echo EXITED $?; sleep 30");
  ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor(Hint)) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("F1-EXIT"), std::string::npos) << "the legend's rows are not shown";
  tmux.Send("F2");  // rings: the add dialog would take the ESC below
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("F1-EXIT")) << "the whole screen:\n" << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("need a terminal"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("Enter the date"), std::string::npos) << tmux.Capture();
  tmux.Resize(80, 24);
  ASSERT_TRUE(tmux.WaitFor(Hint)) << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("EXITED 0")) << tmux.Capture();
}

// A $SHELL that cannot be run is named on the screen before /bin/sh starts in its place.
TEST_F(SmallTerminal, AShellThatCannotBeRunIsNamedAndShRunsInstead) {
  Drive drive;
  Tmux tmux(90, 30);
  tmux.Start(std::string("SHELL=/nonexistent PS1='") + Prompt +
             " ' " MORVEL_BINARY_DIR "/morvel --over-shell " + drive.Options() +
             "; echo EXITED $?; sleep 30");
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("morvel: $SHELL (/nonexistent) cannot be run: No such file or directory\n"
                                "morvel: running /bin/sh instead\n"),
            std::string::npos)
      << tmux.Capture();
  tmux.Send("-l 'exit 3'");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("EXITED 3")) << tmux.Capture();
}

}  // namespace
