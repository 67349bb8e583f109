#include "host/terminal/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "host/pty.h"

namespace {

// Meta as an ESC prefix (xterm's mode 1036): the user's setting saved, the mode set; put back
// on leaving.
constexpr std::string_view Enter = "\x1b[?1049h\x1b[?25l\x1b[?1036s\x1b[?1036h";
constexpr std::string_view EnterWithKeyboard = "\x1b[?1049h\x1b[?25l\x1b[?1036s\x1b[?1036h\x1b[>15u";
constexpr std::string_view Leave = "\x18\x1b[?2026l\x1b[?1036r\x1b[?1049l\x1b[?25h\x1b[0m";
// The keyboard protocol is popped before the alternate screen is left.
constexpr std::string_view LeaveWithKeyboard = "\x18\x1b[?2026l\x1b[<u\x1b[?1036r\x1b[?1049l\x1b[?25h\x1b[0m";

using host::testing::Pty;

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

TEST(Terminal, TakesOverAndGivesBackInOrder) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  std::string error;
  {
    auto t = host::Terminal::Open(error, pty.Path());
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(pty.Read(), Enter);
    EXPECT_TRUE(pty.Raw());
    t->Write("frame");
    EXPECT_EQ(pty.Read(), "frame");
    t->PushKeyboardProtocol();
    EXPECT_TRUE(t->KeyboardProtocolPushed());
    EXPECT_EQ(pty.Read(), "\x1b[>15u");
  }
  EXPECT_EQ(pty.Read(), LeaveWithKeyboard);
  EXPECT_TRUE(pty.ModesAsAtStart());
}

TEST(Terminal, InputStillPendingIsDiscardedWhenTheTerminalIsGivenBack) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  std::string error;
  auto t = host::Terminal::Open(error, pty.Path());
  ASSERT_TRUE(t) << error;
  pty.Type("\x1b[?1;2cls\r");  // a late answer and keys typed at the end: not for the shell
  ASSERT_TRUE(pty.WaitForPendingInput(10));
  t.reset();
  EXPECT_TRUE(pty.ModesAsAtStart());
  EXPECT_EQ(pty.TakeInput(), "");
}

TEST(Terminal, RefusesWhatItCannotTakeOver) {
  std::string error;
  EXPECT_FALSE(host::Terminal::Open(error, "/dev/null"));
  EXPECT_NE(error.find("not a terminal"), std::string::npos);

  Pty pty;
  ASSERT_TRUE(pty.Ok());
  auto first = host::Terminal::Open(error, pty.Path());
  ASSERT_TRUE(first) << error;
  EXPECT_FALSE(host::Terminal::Open(error, pty.Path())) << "only one terminal at a time";
}

TEST(Terminal, AResizeAsksForARedrawAndTellsTheNewSize) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  std::string error;
  auto t = host::Terminal::Open(error, pty.Path());
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->Size(), (host::TerminalSize{80, 25})) << "a pty that has no size yet";
  EXPECT_FALSE(t->TakeRedrawRequest());

  pty.SetSize(132, 43);
  raise(SIGWINCH);
  EXPECT_TRUE(Readable(t->WakeFd()));
  EXPECT_TRUE(t->TakeRedrawRequest());
  EXPECT_FALSE(Readable(t->WakeFd()));
  EXPECT_FALSE(t->TakeRedrawRequest()) << "one request, taken once";
  EXPECT_EQ(t->Size(), (host::TerminalSize{132, 43}));
}

TEST(Terminal, FrameDueAboutSixtyTimesASecond) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  std::string error;
  auto t = host::Terminal::Open(error, pty.Path());
  ASSERT_TRUE(t) << error;
  using namespace std::chrono_literals;
  auto start = host::Terminal::Clock::now();
  EXPECT_TRUE(t->FrameDue(start)) << "the first frame at once";
  EXPECT_FALSE(t->FrameDue(start + 5ms));
  EXPECT_EQ(t->UntilFrameDue(start + 5ms), host::Terminal::FrameInterval - 5ms);
  EXPECT_TRUE(t->FrameDue(start + 17ms));
  EXPECT_FALSE(t->FrameDue(start + 20ms)) << "counted from the last frame sent";
  EXPECT_TRUE(t->FrameDue(start + 34ms));
}

// Runs body in a child process on the pty and returns its wait status.
template <typename Body>
int InChild(Body body, int waitOptions = 0, pid_t* child = nullptr) {
  pid_t pid = fork();
  if (pid == 0) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    body();
    _exit(99);
  }
  if (child) *child = pid;
  int status = 0;
  waitpid(pid, &status, waitOptions);
  return status;
}

// What a child on the pty wrote until it stopped itself, and after it was let go on.
struct Suspension {
  bool stopped = false;
  std::string atStop;
  bool modesAsAtStartAtStop = false;  // the terminal's modes while it is stopped
  int endStatus = 0;
  std::string afterResume;
};

// Runs body in a group of its own (a stop signal to an orphaned group would be dropped) until it
// stops, then lets it go on to its end.
template <typename Body>
Suspension StopAndResume(Pty& pty, Body body) {
  pid_t child = 0;
  int status = InChild(
      [&] {
        setpgid(0, 0);
        body();
      },
      WUNTRACED, &child);
  Suspension s;
  s.stopped = WIFSTOPPED(status);
  if (!s.stopped) return s;
  s.atStop = pty.Read();
  s.modesAsAtStartAtStop = pty.ModesAsAtStart();
  kill(child, SIGCONT);
  waitpid(child, &s.endStatus, 0);
  s.afterResume = pty.Read();
  return s;
}

TEST(Terminal, EveryEndingSignalGivesTheTerminalBackAndStillEndsTheProcess) {
  struct Case {
    int sig;
    const char* intent;
  };
  const Case cases[] = {
      {SIGINT, "interrupt"},   {SIGTERM, "terminate"},     {SIGHUP, "the terminal hung up"},
      {SIGQUIT, "quit"},       {SIGPIPE, "broken pipe"},   {SIGSEGV, "a fault"},
      {SIGBUS, "a bus error"}, {SIGFPE, "a divide fault"}, {SIGILL, "an illegal instruction"},
      {SIGABRT, "abort"},
  };
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    int status = InChild([&] {
      std::string error;
      auto t = host::Terminal::Open(error, pty.Path());
      if (!t) _exit(98);
      t->PushKeyboardProtocol();
      t->Write("\x1b[12;3");  // a frame cut short in the middle of a sequence
      raise(c.sig);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << c.intent << " status " << status;
    EXPECT_EQ(pty.Read(), std::string(EnterWithKeyboard) + "\x1b[12;3" + std::string(LeaveWithKeyboard))
        << c.intent;
    EXPECT_TRUE(pty.ModesAsAtStart()) << c.intent;
  }
}

// Over a shell, what the shell's programs left set goes on every way out: vim ended by the end
// key or a signal, with the mouse on and modifyOtherKeys, or with a pop-up drawn over it.
TEST(Terminal, EveryWayOutResetsWhatTheShellLeftSet) {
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
  host::Terminal::ShellModes vim;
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
      t->PushKeyboardProtocol();
      t->Write("\x1b[?1049h");  // vim's output
      t->PushKeyboardProtocolAgain();
      t->SetShellModes(vim);
      if (c.popup) t->ShowPcScreen();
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
TEST(Terminal, APopUpDrawsOverTheShellsMarginsAndPutsThemBack) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  std::string error;
  auto t = host::Terminal::Open(error, pty.Path(), true);
  ASSERT_TRUE(t) << error;
  pty.Read();
  host::Terminal::ShellModes modes;
  modes.marginTop = 5;
  modes.marginBottom = 20;
  modes.originMode = true;
  t->SetShellModes(modes);
  t->ShowPcScreen();
  EXPECT_EQ(pty.Read(), "\x1b[?1049h\x1b[?25l\x1b[?6l\x1b[r");
  t->ShowShellScreen();
  EXPECT_EQ(pty.Read(), "\x18\x1b[?2026l\x1b[0m\x1b[5;20r\x1b[?6h\x1b[?1049l");
}

TEST(Terminal, ExitWithoutUnwindingStillGivesTheTerminalBack) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  int status = InChild([&] {
    std::string error;
    // Never destroyed: only exit's own handlers run.
    host::Terminal* t = host::Terminal::Open(error, pty.Path()).release();
    if (!t) _exit(98);
    exit(7);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  EXPECT_EQ(pty.Read(), std::string(Enter) + std::string(Leave));
  EXPECT_TRUE(pty.ModesAsAtStart());
}

TEST(Terminal, SuspendGivesTheTerminalBackAndResumeRetakesItWithARedraw) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  Suspension s = StopAndResume(pty, [&] {
    std::string error;
    auto t = host::Terminal::Open(error, pty.Path());
    if (!t) _exit(98);
    t->PushKeyboardProtocol();
    raise(SIGTSTP);
    bool redraw = t->TakeRedrawRequest();
    t.reset();
    _exit(redraw ? 0 : 3);
  });
  ASSERT_TRUE(s.stopped);
  EXPECT_EQ(s.atStop, std::string(EnterWithKeyboard) + std::string(LeaveWithKeyboard));
  EXPECT_TRUE(s.modesAsAtStartAtStop);
  EXPECT_TRUE(WIFEXITED(s.endStatus) && WEXITSTATUS(s.endStatus) == 0)
      << "redraw requested; status " << s.endStatus;
  EXPECT_EQ(s.afterResume, std::string(EnterWithKeyboard) + std::string(LeaveWithKeyboard));
  EXPECT_TRUE(pty.ModesAsAtStart());
}

// A suspend over vim gives the terminal back as for an end; resuming sets vim's modes again,
// its alternate screen over the normal screen's keyboard flags.
TEST(Terminal, SuspendOverAFullScreenProgramResetsItsModesAndResumeSetsThemAgain) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  Suspension s = StopAndResume(pty, [&] {
    std::string error;
    auto t = host::Terminal::Open(error, pty.Path(), true);
    if (!t) _exit(98);
    t->PushKeyboardProtocol();
    t->Write("\x1b[?1049h");
    t->PushKeyboardProtocolAgain();
    host::Terminal::ShellModes vim;
    vim.privateModes = {1, 1002};
    vim.privateModeCount = 2;
    vim.keyModifiers[4] = 2;
    vim.alternateScreen = 1049;
    t->SetShellModes(vim);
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

}  // namespace
