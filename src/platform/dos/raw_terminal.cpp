#include "platform/dos/raw_terminal.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>

namespace dos {

namespace {

// What a signal handler puts back: a handler is given no context, so the one terminal in raw
// mode is known to it here (a process asks one password at a time).
struct Saved {
  int fd;
  termios modes;
};
std::atomic<const Saved*> live{nullptr};

void OnEnd(int sig) {
  if (const Saved* s = live.load()) ::tcsetattr(s->fd, TCSANOW, &s->modes);
  // The handler was reset to the default on entry: the signal, raised again once this returns,
  // ends the process as it would have.
  ::raise(sig);
}

}  // namespace

RawTerminal::RawTerminal(int fd) : fd_(fd) {
  if (::tcgetattr(fd, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_lflag &= tcflag_t(~(ECHO | ICANON | ISIG | IEXTEN));
  raw.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  static Saved saved;
  saved = {fd, saved_};
  live.store(&saved);
  for (size_t i = 0; i < EndingSignals.size(); ++i) {
    struct sigaction a {};
    a.sa_handler = OnEnd;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESETHAND;
    ::sigaction(EndingSignals[i], nullptr, &previous_[i]);
    // A signal the process was started to ignore (nohup) stays ignored.
    if (previous_[i].sa_handler != SIG_IGN) ::sigaction(EndingSignals[i], &a, nullptr);
  }
  handled_ = true;
  set_ = ::tcsetattr(fd, TCSANOW, &raw) == 0;
}

RawTerminal::~RawTerminal() {
  if (set_) ::tcsetattr(fd_, TCSANOW, &saved_);
  if (!handled_) return;
  for (size_t i = 0; i < EndingSignals.size(); ++i) ::sigaction(EndingSignals[i], &previous_[i], nullptr);
  live.store(nullptr);
}

}  // namespace dos
