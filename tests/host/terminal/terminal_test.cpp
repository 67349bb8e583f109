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
#include "host/terminal/terminal_child.h"

namespace {

// Meta as an ESC prefix (xterm's mode 1036): the user's setting saved, the mode set; put back
// on leaving.
constexpr std::string_view Enter = "\x1b[?1049h\x1b[?25l\x1b[?1036s\x1b[?1036h";
constexpr std::string_view EnterWithKeyboard = "\x1b[?1049h\x1b[?25l\x1b[?1036s\x1b[?1036h\x1b[>15u";
constexpr std::string_view Leave = "\x18\x1b[?2026l\x1b[?1036r\x1b[?1049l\x1b[?25h\x1b[0m";
// The keyboard protocol is popped before the alternate screen is left.
constexpr std::string_view LeaveWithKeyboard = "\x18\x1b[?2026l\x1b[<u\x1b[?1036r\x1b[?1049l\x1b[?25h\x1b[0m";

using host::testing::InChild;
using host::testing::Pty;
using host::testing::StopAndResume;
using host::testing::Suspension;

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

}  // namespace
