#include "host/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/terminal/escape_sequences.h"

namespace host {
namespace {

// The input reports in force, as bits.
constexpr int KeyboardProtocol = 1;
constexpr int BracketedPaste = 2;
constexpr int FocusReports = 4;

constexpr TerminalSize FallbackSize{80, 25};

constexpr std::array EndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr std::array FatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::array JobSignals = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr size_t HandledSignals = EndingSignals.size() + FatalSignals.size() + JobSignals.size();

}  // namespace

// Everything here is read, and the flags written, by the signal handlers: only plain data and
// sig_atomic_t flags.
struct Terminal::State {
  int fd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  termios saved{};
  termios raw{};
  volatile sig_atomic_t reports = 0;
  volatile sig_atomic_t entered = 0;  // raw mode and the alternate screen are in force
  volatile sig_atomic_t redraw = 0;
  // Changed only while every handled signal is held off.
  Terminal::GuestModes guest{};
  std::array<int, HandledSignals> signals{};
  std::array<struct sigaction, HandledSignals> previous{};
  size_t handled = 0;
};

namespace {

// A signal handler is given no context, so the one open terminal is known to them here. It is
// the process's single controlling terminal; nothing else in the system is reached this way.
std::atomic<Terminal::State*> live{nullptr};

// Bytes gathered without allocating, as a signal handler may.
struct SafeText {
  std::array<char, 512> bytes{};
  size_t size = 0;
  void Add(std::string_view s) {
    for (char c : s)
      if (size < bytes.size()) bytes[size++] = c;
  }
};

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // a terminal that is gone takes no more
    }
    p += w;
    n -= size_t(w);
  }
}

void Send(int fd, const SafeText& t) {
  WriteAll(fd, t.bytes.data(), t.size);
}

termios MakeRaw(termios t) {
  t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~tcflag_t(OPOST);
  t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// In the background a terminal write or mode change would stop the process (or scribble on the
// shell's screen); a terminal that is not our controlling one has no foreground to ask about.
bool InForeground(const Terminal::State& s) {
  pid_t foreground = tcgetpgrp(s.fd);
  return foreground == -1 || foreground == getpgrp();
}

void Add(SafeText& t, const Terminal::GuestModes::Bytes& bytes) {
  t.Add(bytes.View());
}

void Enter(Terminal::State& s) {
  tcsetattr(s.fd, TCSADRAIN, &s.raw);
  const Terminal::GuestModes& guest = s.guest;
  bool keyboardBelow = guest.keyboardFlagsBelow && (s.reports & KeyboardProtocol);
  SafeText t;
  // What the guest had set, set again as it set it: its own screen over the keyboard flags.
  if (guest.enterScreen.size != 0) {
    if (keyboardBelow) t.Add(escape::PushKeyboardFlags);
    Add(t, guest.enterScreen);
  }
  Add(t, guest.retake);
  if (guest.alternateScreenOurs) {
    if (keyboardBelow) t.Add(escape::PushKeyboardFlags);
    t.Add(escape::EnterAlternateScreen);
  }
  if (guest.cursorOurs) t.Add(escape::HideCursor);
  t.Add(escape::SaveMetaMode);
  t.Add(escape::MetaSendsEscape);
  if (s.reports & KeyboardProtocol) t.Add(escape::PushKeyboardFlags);
  if (s.reports & BracketedPaste) t.Add(escape::BracketedPasteOn);
  if (s.reports & FocusReports) t.Add(escape::FocusReportsOn);
  Send(s.fd, t);
  s.entered = 1;
}

// The keyboard protocol is popped while still on the alternate screen, whose stack it was
// pushed on; the terminal's modes come back last, after every byte is out, and the input that
// is still pending goes with them (answers and reports meant for us, keys typed at the end).
//
// A guest's modes go too, in the places it asked for: key encodings with the host's, the
// other modes after the host's, then the screen (the host's or the guest's) and the keyboard
// flags under it, then the cursor.
void Leave(Terminal::State& s) {
  if (!s.entered) return;
  const Terminal::GuestModes& guest = s.guest;
  SafeText t;
  // A write cut short may have left a control sequence unfinished, and a frame its
  // synchronized update open.
  t.Add(escape::CancelSequence);
  t.Add(escape::SynchronizedUpdateEnd);
  if (s.reports & KeyboardProtocol) t.Add(escape::PopKeyboardFlags);
  Add(t, guest.leaveFirst);
  if (s.reports & BracketedPaste) t.Add(escape::BracketedPasteOff);
  if (s.reports & FocusReports) t.Add(escape::FocusReportsOff);
  t.Add(escape::RestoreMetaMode);
  Add(t, guest.leaveThen);
  bool onAlternate = false;
  if (guest.alternateScreenOurs) {
    t.Add(escape::LeaveAlternateScreen);
    onAlternate = true;
  } else if (guest.leaveScreen.size != 0) {
    Add(t, guest.leaveScreen);
    onAlternate = true;
  }
  if (onAlternate && guest.keyboardFlagsBelow && (s.reports & KeyboardProtocol))
    t.Add(escape::PopKeyboardFlags);
  if (guest.cursorOurs || guest.cursorHidden) t.Add(escape::ShowCursor);
  t.Add(escape::ResetPen);
  Send(s.fd, t);
  tcsetattr(s.fd, TCSAFLUSH, &s.saved);
  s.entered = 0;
}

void RequestRedraw(Terminal::State& s) {
  s.redraw = 1;
  char wake = 1;
  [[maybe_unused]] ssize_t w = ::write(s.wakeWrite, &wake, 1);  // full pipe: a wake is pending
}

void OnEnd(int sig) {
  int savedErrno = errno;
  if (Terminal::State* s = live.load()) Leave(*s);
  // The handler was reset to the default on entry; the signal, blocked until we return, then
  // ends the process as it would have (a fault recurs at the faulting instruction anyway).
  raise(sig);
  errno = savedErrno;
}

void InstallHandler(int sig, void (*handler)(int), int flags) {
  struct sigaction a {};
  a.sa_handler = handler;
  sigemptyset(&a.sa_mask);
  a.sa_flags = flags;
  sigaction(sig, &a, nullptr);
}

void OnSuspend(int) {
  int savedErrno = errno;
  Terminal::State* s = live.load();
  if (s) Leave(*s);
  InstallHandler(SIGTSTP, SIG_DFL, 0);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  // Stopped here. On SIGCONT its handler has already retaken the terminal; the stop is dropped
  // instead in an orphaned process group, and then the terminal is retaken here.
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  InstallHandler(SIGTSTP, OnSuspend, SA_RESTART);
  if (s && !s->entered && InForeground(*s)) {
    Enter(*s);
    RequestRedraw(*s);
  }
  errno = savedErrno;
}

void OnContinue(int) {
  int savedErrno = errno;
  if (Terminal::State* s = live.load(); s && InForeground(*s)) {
    if (s->entered) {
      tcsetattr(s->fd, TCSADRAIN, &s->raw);  // whoever stopped us may have changed the modes
    } else {
      Enter(*s);
    }
    RequestRedraw(*s);
  }
  errno = savedErrno;
}

void OnResize(int) {
  int savedErrno = errno;
  if (Terminal::State* s = live.load()) RequestRedraw(*s);
  errno = savedErrno;
}

void RestoreAtExit() {
  if (Terminal::State* s = live.load()) Leave(*s);
}

sigset_t JobSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : JobSignals) sigaddset(&set, sig);
  return set;
}

sigset_t AllHandledSet() {
  sigset_t set = JobSignalSet();
  for (int sig : EndingSignals) sigaddset(&set, sig);
  for (int sig : FatalSignals) sigaddset(&set, sig);
  return set;
}

// Holds the given signals off for a scope, so a handler never sees a half-made change.
class SignalBlock {
 public:
  explicit SignalBlock(const sigset_t& set) { sigprocmask(SIG_BLOCK, &set, &previous_); }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t previous_;
};

void TakeSignal(Terminal::State& s, int sig, void (*handler)(int), int flags, bool keepIgnored) {
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  // A signal the parent set to be ignored (nohup, a background job) stays ignored.
  if (keepIgnored && old.sa_handler == SIG_IGN) return;
  s.signals[s.handled] = sig;
  s.previous[s.handled] = old;
  ++s.handled;
  InstallHandler(sig, handler, flags);
}

}  // namespace

std::unique_ptr<Terminal> Terminal::Open(std::string& error, const char* path, bool shared) {
  if (live.load()) {
    error = "the terminal is already open";
    return nullptr;
  }
  auto s = std::make_unique<State>();
  s->fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s->fd < 0) {
    error = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (tcgetattr(s->fd, &s->saved) != 0) {
    error = std::string(path) + " is not a terminal";
    ::close(s->fd);
    return nullptr;
  }
  s->raw = MakeRaw(s->saved);
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(s->fd);
    return nullptr;
  }
  s->wakeRead = wake[0];
  s->wakeWrite = wake[1];
  if (shared) {
    // Until its guest says otherwise, the normal screen is the guest's, and so is the cursor.
    s->guest.alternateScreenOurs = false;
    s->guest.cursorOurs = false;
    s->guest.keyboardFlagsBelow = true;
  }

  static const bool atExitRegistered = std::atexit(RestoreAtExit) == 0;
  (void)atExitRegistered;

  SignalBlock block(AllHandledSet());
  live.store(s.get());
  for (int sig : EndingSignals) TakeSignal(*s, sig, OnEnd, SA_RESETHAND, true);
  for (int sig : FatalSignals) TakeSignal(*s, sig, OnEnd, SA_RESETHAND, false);
  TakeSignal(*s, SIGTSTP, OnSuspend, SA_RESTART, true);
  TakeSignal(*s, SIGCONT, OnContinue, SA_RESTART, false);
  TakeSignal(*s, SIGWINCH, OnResize, SA_RESTART, false);
  Enter(*s);
  return std::unique_ptr<Terminal>(new Terminal(std::move(s)));
}

Terminal::Terminal(std::unique_ptr<State> state) : state_(std::move(state)) {}

Terminal::~Terminal() {
  Settle();
  {
    SignalBlock block(AllHandledSet());
    Leave(*state_);
    for (size_t i = 0; i < state_->handled; ++i) {
      sigaction(state_->signals[i], &state_->previous[i], nullptr);
    }
    live.store(nullptr);
  }
  ::close(state_->wakeRead);
  ::close(state_->wakeWrite);
  ::close(state_->fd);
}

void Terminal::Settle() {
  std::shared_ptr<OwedInput> owed = owed_.lock();
  if (!owed || !state_->entered) return;
  auto until = Clock::now() + SettleTimeout;
  while (!owed->Settled()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return;
    pollfd p{state_->fd, POLLIN, 0};
    int ready = ::poll(&p, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(p.revents & POLLIN)) return;  // the time is up, or the terminal hung up
    char bytes[512];
    ssize_t n = ::read(state_->fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    owed->Take(std::string_view(bytes, size_t(n)));
  }
}

void Terminal::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  SignalBlock block(JobSignalSet());
  if (!state_->entered) return;
  WriteAll(state_->fd, bytes.data(), bytes.size());
}

TerminalSize Terminal::Size() const {
  winsize w{};
  if (ioctl(state_->fd, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0) return FallbackSize;
  return {w.ws_col, w.ws_row};
}

int Terminal::InputFd() const {
  return state_->fd;
}
int Terminal::WakeFd() const {
  return state_->wakeRead;
}

bool Terminal::TakeRedrawRequest() {
  // The handlers set the flag before they write the wake byte: with the flag clear there is
  // nothing to drain yet, and no system call is made (this is asked at every look at the host).
  if (!state_->redraw) return false;
  SignalBlock block(JobSignalSet());
  char drain[64];
  while (::read(state_->wakeRead, drain, sizeof drain) > 0) {
  }
  bool requested = state_->redraw != 0;
  state_->redraw = 0;
  return requested;
}

bool Terminal::FrameDue(Clock::time_point now) {
  if (framed_ && now - lastFrame_ < FrameInterval) return false;
  framed_ = true;
  lastFrame_ = now;
  return true;
}

Terminal::Clock::duration Terminal::UntilFrameDue(Clock::time_point now) const {
  if (!framed_ || now - lastFrame_ >= FrameInterval) return Clock::duration::zero();
  return FrameInterval - (now - lastFrame_);
}

void Terminal::EnableReport(int report) {
  SignalBlock block(JobSignalSet());
  if (state_->reports & report) return;
  state_->reports = state_->reports | report;
  if (!state_->entered) return;  // sent when the terminal is retaken
  std::string_view on = report == KeyboardProtocol ? escape::PushKeyboardFlags
                        : report == BracketedPaste ? escape::BracketedPasteOn
                                                   : escape::FocusReportsOn;
  WriteAll(state_->fd, on.data(), on.size());
}

void Terminal::PushKeyboardProtocol() {
  EnableReport(KeyboardProtocol);
}

void Terminal::RestoreReports() {
  SignalBlock block(JobSignalSet());
  if (!state_->entered) return;
  SafeText t;
  t.Add(escape::MetaSendsEscape);
  if (state_->reports & KeyboardProtocol) t.Add(escape::PushKeyboardFlags);
  if (state_->reports & BracketedPaste) t.Add(escape::BracketedPasteOn);
  if (state_->reports & FocusReports) t.Add(escape::FocusReportsOn);
  Send(state_->fd, t);
}

bool Terminal::GuestModes::Bytes::Append(std::string_view bytes) {
  if (bytes.size() > Capacity - size) return false;
  std::copy(bytes.begin(), bytes.end(), data.begin() + size);
  size = uint16_t(size + bytes.size());
  return true;
}

void Terminal::SetGuestModes(const GuestModes& modes, std::string_view now) {
  SignalBlock block(AllHandledSet());
  state_->guest = modes;
  if (state_->entered) WriteAll(state_->fd, now.data(), now.size());
}

void Terminal::EnableBracketedPaste() {
  EnableReport(BracketedPaste);
}
void Terminal::EnableFocusReports() {
  EnableReport(FocusReports);
}
bool Terminal::KeyboardProtocolPushed() const {
  return (state_->reports & KeyboardProtocol) != 0;
}

}  // namespace host
