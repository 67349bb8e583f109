#pragma once
#include <signal.h>
#include <termios.h>

#include <array>

namespace dos {

// The user's terminal in raw mode for the life of the object, its modes put back at the end: no
// echo, no line editing, no signals from keys (Ctrl-C comes as its byte, so that no key ends
// the process with the terminal left silent), CR as it is typed. A signal that ends the process
// meanwhile (kill, a hang-up) puts the modes back first, then ends it as it would have.
class RawTerminal {
 public:
  explicit RawTerminal(int fd);
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  static constexpr std::array EndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

 private:
  int fd_;
  termios saved_{};
  bool set_ = false;
  bool handled_ = false;  // the ending signals' handlers are ours until the end
  std::array<struct sigaction, EndingSignals.size()> previous_{};
};

}  // namespace dos
