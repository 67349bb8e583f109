#include "host/shell/shell_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/pty.h"
#include "host/terminal/terminal_child.h"

namespace {

using host::ShellModes;
using host::ShellTerminal;
using host::testing::InChild;
using host::testing::Pty;
using host::testing::StopAndResume;
using host::testing::Suspension;

// Over a shell, what the shell's programs left set goes on every way out: vim ended by the end
// key or a signal, with the mouse on and modifyOtherKeys, or with a pop-up drawn over it.
TEST(ShellTerminal, EveryWayOutResetsWhatTheShellLeftSet) {
  constexpr int EndOfRun = 0;
  struct Case {
    int sig;
    bool popup;
    const char* intent;
  };
  const Case cases[] = {
      {EndOfRun, false, "the end of the run (the end key)"},
      {SIGTERM, false, "terminate"},
      {SIGHUP, false, "hang-up"},
      {SIGINT, false, "interrupt"},
      {SIGSEGV, false, "a fault"},
      {SIGHUP, true, "a hang-up during a pop-up over vim"},
      {EndOfRun, true, "the end key during a pop-up over vim"},
  };
  ShellModes vim;
  vim.privateModes = {1, 1002, 1006};
  vim.privateModeCount = 3;
  vim.keyModifiers[4] = 2;
  vim.keypadApplication = true;
  vim.alternateScreen = 1049;
  vim.cursorHidden = true;
  // The host's keyboard flags and xterm's modifyOtherKeys first, then the modes, then vim's
  // alternate screen, the host's flags on the normal screen's stack, and the cursor.
  const std::string reset =
      "\x18\x1b[?2026l\x1b[<u\x1b[>4m\x1b[?1036r\x1b[?1l\x1b[?1002l\x1b[?1006l\x1b>\x1b[?1049l\x1b[<u\x1b[?"
      "25h"
      "\x1b[0m";
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    int status = InChild([&] {
      std::string error;
      auto t = host::Terminal::Open(error, pty.Path(), true);
      if (!t) _exit(98);
      ShellTerminal shared(*t);
      t->PushKeyboardProtocol();
      t->Write("\x1b[?1049h");  // vim's output
      shared.PushKeyboardProtocolAgain();
      shared.SetShellModes(vim);
      if (c.popup) shared.ShowPcScreen();
      if (c.sig != EndOfRun) raise(c.sig);
      t.reset();
      _exit(0);
    });
    EXPECT_TRUE(c.sig == EndOfRun ? WIFEXITED(status) : WIFSIGNALED(status) && WTERMSIG(status) == c.sig)
        << c.intent << " status " << status;
    std::string sent = pty.Read();
    std::string expected = "\x1b[?1036s\x1b[?1036h\x1b[>15u\x1b[?1049h\x1b[>15u" +
                           std::string(c.popup ? "\x1b[?25l" : "") + reset;
    EXPECT_EQ(sent, expected) << c.intent;
    EXPECT_TRUE(pty.ModesAsAtStart()) << c.intent;
  }
}

// The PC's screen is drawn with the whole screen as its margins and origin mode off, and the
// shell's are put back before the terminal puts the shell's cursor back.
TEST(ShellTerminal, APopUpDrawsOverTheShellsMarginsAndPutsThemBack) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  std::string error;
  auto t = host::Terminal::Open(error, pty.Path(), true);
  ASSERT_TRUE(t) << error;
  ShellTerminal shared(*t);
  pty.Read();
  ShellModes modes;
  modes.marginTop = 5;
  modes.marginBottom = 20;
  modes.originMode = true;
  shared.SetShellModes(modes);
  shared.ShowPcScreen();
  EXPECT_EQ(pty.Read(), "\x1b[?1049h\x1b[?25l\x1b[?6l\x1b[r");
  shared.ShowShellScreen();
  EXPECT_EQ(pty.Read(), "\x18\x1b[?2026l\x1b[0m\x1b[5;20r\x1b[?6h\x1b[?1049l");
}

// A suspend over vim gives the terminal back as for an end; resuming sets vim's modes again,
// its alternate screen over the normal screen's keyboard flags.
TEST(ShellTerminal, SuspendOverAFullScreenProgramResetsItsModesAndResumeSetsThemAgain) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  Suspension s = StopAndResume(pty, [&] {
    std::string error;
    auto t = host::Terminal::Open(error, pty.Path(), true);
    if (!t) _exit(98);
    ShellTerminal shared(*t);
    t->PushKeyboardProtocol();
    t->Write("\x1b[?1049h");
    shared.PushKeyboardProtocolAgain();
    ShellModes vim;
    vim.privateModes = {1, 1002};
    vim.privateModeCount = 2;
    vim.keyModifiers[4] = 2;
    vim.alternateScreen = 1049;
    shared.SetShellModes(vim);
    raise(SIGTSTP);
    t.reset();
    _exit(0);
  });
  ASSERT_TRUE(s.stopped);
  EXPECT_EQ(s.atStop,
            "\x1b[?1036s\x1b[?1036h\x1b[>15u\x1b[?1049h\x1b[>15u"
            "\x18\x1b[?2026l\x1b[<u\x1b[>4m\x1b[?1036r\x1b[?1l\x1b[?1002l\x1b[?1049l\x1b[<u\x1b[0m");
  EXPECT_EQ(s.afterResume,
            "\x1b[>15u\x1b[?1049h\x1b[?1h\x1b[?1002h\x1b[>4;2m\x1b[?1036s\x1b[?1036h\x1b[>15u"
            // and given back at the end
            "\x18\x1b[?2026l\x1b[<u\x1b[>4m\x1b[?1036r\x1b[?1l\x1b[?1002l\x1b[?1049l\x1b[<u\x1b[0m");
}

// A suspend during a pop-up over the prompt gives the terminal back as for an end, the PC's
// alternate screen with it; resuming shows the PC's screen again, over the normal screen's
// keyboard flags, and hides the cursor the shell had hidden no more than the PC's does.
TEST(ShellTerminal, SuspendDuringAPopUpOverThePromptRetakesThePcScreen) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  Suspension s = StopAndResume(pty, [&] {
    std::string error;
    auto t = host::Terminal::Open(error, pty.Path(), true);
    if (!t) _exit(98);
    ShellTerminal shared(*t);
    t->PushKeyboardProtocol();
    ShellModes prompt;
    prompt.cursorHidden = true;
    shared.SetShellModes(prompt);
    shared.ShowPcScreen();
    raise(SIGTSTP);
    t.reset();
    _exit(0);
  });
  ASSERT_TRUE(s.stopped);
  const std::string leave = "\x18\x1b[?2026l\x1b[<u\x1b[?1036r\x1b[?1049l\x1b[<u\x1b[?25h\x1b[0m";
  EXPECT_EQ(s.atStop, "\x1b[?1036s\x1b[?1036h\x1b[>15u\x1b[?1049h\x1b[>15u\x1b[?25l" + leave);
  EXPECT_EQ(s.afterResume, "\x1b[>15u\x1b[?1049h\x1b[?25l\x1b[?1036s\x1b[?1036h\x1b[>15u" + leave);
  EXPECT_TRUE(pty.ModesAsAtStart());
}

}  // namespace
