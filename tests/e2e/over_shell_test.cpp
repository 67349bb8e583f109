// The real morvel binary over a real shell (bash --norc) in a real terminal (tmux): the shell
// runs as if MORVEL were not there; the substitute key pops MORVEL's main screen up over it,
// over a full-screen program too; ESC puts the shell's screen back exactly; what the shell
// wrote meanwhile follows; the shell's exit unloads MORVEL and ends the session with the
// shell's status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e/over_shell_session.h"
#include "platform/dos/dos_fixture.h"
#include "support/tmux.h"
#include "support/tmux_visits.h"

namespace {

using OverShell = testing_support::InTmux;

using testing_support::AddLunch;
using testing_support::Tmux;
using ShellSession = testing_support::OverShellSession;

constexpr const char* Prompt = testing_support::OverShellPrompt;
constexpr const char* Dentist = "03/15/1993 Mon Dentist";

TEST_F(OverShell, PopsUpOverTheShellAndPutsItBackExactly) {
  ShellSession s;
  Tmux& tmux = s.tmux;
  ASSERT_TRUE(tmux.WaitFor("Press <CTRL-LEFT SHIFT> to activate")) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  s.Type("echo hello");
  ASSERT_TRUE(tmux.WaitFor("\nhello\n")) << tmux.Capture();
  std::string shellScreen = tmux.Capture();

  tmux.Send("C-]");  // the substitute key: Ctrl held, then left Shift, MORVEL's hot key
  ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
  AddLunch(tmux);
  if (HasFatalFailure()) return;
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitForScreen(shellScreen)) << "the shell's screen exactly back:\n" << tmux.Capture();
  EXPECT_NE(dos_test::ReadHostFile(s.drive.path() / "COMEVENT").find("Tue Lunch"), std::string::npos);

  // The hot key never reached the shell; the shell goes on taking keys as typed.
  s.Type("echo after");
  ASSERT_TRUE(tmux.WaitFor("\nafter\n")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("^]"), std::string::npos) << tmux.Capture();

  s.Type("exit 7");
  ASSERT_TRUE(tmux.WaitFor("EXITED 7")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("MORVEL Unloaded"), std::string::npos) << tmux.Capture();
  // The terminal as it was: the normal screen, the cursor shown.
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST_F(OverShell, AFullScreenProgramComesBackAsItWas) {
  ShellSession s;
  Tmux& tmux = s.tmux;
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  s.Type("seq -f \"line %g of the long file\" 1 500 | less");
  ASSERT_TRUE(tmux.WaitFor("line 29 of the long file")) << tmux.Capture();
  tmux.Send("Space");  // the second page
  ASSERT_TRUE(tmux.WaitFor("line 58 of the long file")) << tmux.Capture();
  std::string page = tmux.Capture();

  tmux.Send("C-]");
  ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitForScreen(page)) << "less's page exactly back:\n" << tmux.Capture();

  tmux.Send("q");  // less still takes its keys
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  s.Type("exit");
  ASSERT_TRUE(tmux.WaitFor("EXITED 0")) << tmux.Capture();
}

TEST_F(OverShell, TheShellsHiddenCursorStaysHiddenAfterThePopUp) {
  ShellSession s;
  Tmux& tmux = s.tmux;
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  s.Type("printf \"\\033[?25l\"; echo HIDDEN");  // tput civis
  ASSERT_TRUE(tmux.WaitFor("\nHIDDEN\n")) << tmux.Capture();
  ASSERT_EQ(tmux.Format("#{cursor_flag}"), "0");
  tmux.Send("C-]");
  ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  s.Type("echo BACK");
  ASSERT_TRUE(tmux.WaitFor("\nBACK\n")) << tmux.Capture();
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "0") << "the cursor as the shell left it";
  s.Type("exit");
  ASSERT_TRUE(tmux.WaitFor("EXITED 0")) << tmux.Capture();
}

// A full-screen program's modes (vim's with the mouse on) go with the session, whichever way
// it ends, over the program and over a pop-up on it.
TEST_F(OverShell, TheEndKeyOverAFullScreenProgramGivesTheTerminalBackAsItWas) {
  for (bool popup : {false, true}) {
    ShellSession s;
    Tmux& tmux = s.tmux;
    ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
    s.Type("printf \"\\033[?1049h\\033[?1h\\033=\\033[?1002;1006h\\033[?25lFULL SCREEN\"; sleep 60");
    ASSERT_TRUE(tmux.WaitFor("FULL SCREEN")) << tmux.Capture();
    ASSERT_EQ(tmux.Format("#{alternate_on} #{keypad_cursor_flag} #{mouse_button_flag} #{mouse_sgr_flag}"),
              "1 1 1 1");
    if (popup) {
      tmux.Send("C-]");
      ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
    }
    tmux.Send("C-]");
    tmux.Send("'C-\\'");
    ASSERT_TRUE(tmux.WaitFor("EXITED 131")) << tmux.Capture();
    EXPECT_EQ(tmux.Format("#{alternate_on} #{keypad_cursor_flag} #{keypad_flag} #{mouse_button_flag} "
                          "#{mouse_sgr_flag} #{cursor_flag}"),
              "0 0 0 0 0 1")
        << (popup ? "over a pop-up" : "over the program");
  }
}

// A program with origin mode and a scroll region of its own: the pop-up is drawn where it is
// over the plain shell, whole, and the program's region comes back with its screen.
TEST_F(OverShell, APopUpOverAProgramsScrollRegionIsDrawnWholeInItsPlace) {
  ShellSession s;
  Tmux& tmux = s.tmux;
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  tmux.Send("C-]");
  ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
  std::string plain = tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();

  s.Type("printf \"\\033[?1049h\\033[H\\033[2J\\033[5;20r\\033[?6hTOP\"; sleep 60");
  ASSERT_TRUE(tmux.WaitFor("TOP")) << tmux.Capture();
  std::string program = tmux.Capture();
  tmux.Send("C-]");
  ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
  EXPECT_TRUE(tmux.WaitForScreen(plain)) << "the pop-up as over the plain shell:\n" << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitForScreen(program)) << tmux.Capture();
  EXPECT_EQ(tmux.Format("#{scroll_region_upper} #{scroll_region_lower} #{cursor_y}"), "4 19 4");
}

// rxvt's alternate screen (mode 47) comes back as the program left it, and a character the
// program wrote half of before the pop-up and half during it comes whole after it.
TEST_F(OverShell, RxvtsAlternateScreenAndACharacterSplitByThePopUpComeBack) {
  ShellSession s;
  Tmux& tmux = s.tmux;
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  s.Type("printf \"\\033[?47h\\033[H\\033[2JRXVT \\342\\202\"; sleep 2; printf \"\\254 AFTER\"; sleep 60");
  ASSERT_TRUE(tmux.WaitFor("RXVT")) << tmux.Capture();
  tmux.Send("C-]");
  ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
  ::sleep(3);
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("RXVT \xe2\x82\xac AFTER")) << tmux.Capture();
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");
}

// A program that enters the alternate screen and draws without moving the cursor first: its
// screen comes back where it drew it, however far down the shell's cursor was.
TEST_F(OverShell, AProgramThatDrawsWhereTheCursorWasComesBackInPlace) {
  ShellSession s;
  Tmux& tmux = s.tmux;
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  s.Type("for i in $(seq 12); do echo; done; printf \"\\033[?1049hNO HOME\\r\\nSECOND\"; sleep 60");
  ASSERT_TRUE(tmux.WaitFor("SECOND")) << tmux.Capture();
  std::string program = tmux.Capture();
  tmux.Send("C-]");
  ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitForScreen(program)) << "the program's screen where it was:\n" << tmux.Capture();
}

// The host's question where the cursor is goes in among the program's own: each gets its answer.
TEST_F(OverShell, AProgramThatAsksWhereTheCursorIsOnEnteringTheAlternateScreenIsAnswered) {
  ShellSession s;
  Tmux& tmux = s.tmux;
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  s.Type(
      "printf \"\\033[6n\\033[?1049h\\033[2;5H\\033[6n\"; read -s -d R a; read -s -d R b; "
      "echo \"ANSWERS ${a#*[} ${b#*[}\"; sleep 60");
  EXPECT_TRUE(tmux.WaitFor(";1 2;5")) << "the program's two answers:\n" << tmux.Capture();
}

TEST_F(OverShell, WhatTheShellWritesDuringThePopUpFollowsIt) {
  ShellSession s;
  Tmux& tmux = s.tmux;
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  s.Type("sleep 1; echo WRITTEN-LATER");
  tmux.Send("C-]");
  ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
  ::sleep(2);
  EXPECT_EQ(tmux.Capture().find("WRITTEN-LATER"), std::string::npos) << "not over the pop-up:\n"
                                                                     << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("\nWRITTEN-LATER\n")) << tmux.Capture();
  s.Type("exit");
  ASSERT_TRUE(tmux.WaitFor("EXITED 0")) << tmux.Capture();
}

TEST_F(OverShell, AResizeDuringThePopUpReachesTheShell) {
  ShellSession s;
  Tmux& tmux = s.tmux;
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  tmux.Send("C-]");
  ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
  tmux.Resize(100, 35);
  ASSERT_TRUE(tmux.WaitFor(Dentist)) << "the pop-up drawn again at the new size:\n" << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  s.Type("echo size $(stty size)");
  ASSERT_TRUE(tmux.WaitFor("size 35 100")) << tmux.Capture();
  // A full-screen program afterwards comes back from the pop-up at the new size.
  s.Type("seq -f \"line %g of the long file\" 1 500 | less");
  ASSERT_TRUE(tmux.WaitFor("line 34 of the long file")) << tmux.Capture();
  std::string page = tmux.Capture();
  tmux.Send("C-]");
  ASSERT_TRUE(tmux.WaitFor(Dentist)) << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitForScreen(page)) << "less's page exactly back:\n" << tmux.Capture();
  tmux.Send("q");
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  // A job left in the background still holds the pty: the shell's exit ends the session anyway.
  s.Type("sleep 5 & exit");
  ASSERT_TRUE(tmux.WaitFor("EXITED 0", 3000)) << tmux.Capture();
}

// What cannot go together is a usage error that says so, before any machine starts.
TEST_F(OverShell, OptionsThatCannotGoTogetherAreUsageErrors) {
  struct Case {
    const char* command;
    const char* says;
  } cases[] = {
      {"morvel --shell-command zsh", "--shell-command goes with --over-shell"},
      {"morvel --pop-up-at 09:00", "--pop-up-at goes with --over-shell"},
      {"morvel --over-shell --pop-up-at 9.30",
       "--pop-up-at needs a time of day HH:MM from 00:00 to 23:59, not 9.30"},
      {"morvel --over-shell --keys ESC", "--over-shell runs in a terminal, not on a key script"},
      {"mrvkeys --over-shell", "--over-shell is MORVEL's alone: mrvkeys does not stay resident"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string output;
    FILE* p =
        ::popen((std::string(MORVEL_BINARY_DIR "/") + c.command + " 2>&1; echo \"status $?\"").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) output.append(buffer, n);
    ::pclose(p);
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
    EXPECT_NE(output.find("status 2"), std::string::npos) << output;
  }
}

}  // namespace
