#pragma once
#include <termios.h>

namespace dos {

// The user's terminal in raw mode for the life of the object, its modes put back at the end: no
// echo, no line editing, no signals from keys (Ctrl-C comes as its byte, so that no key ends
// the process with the terminal left silent), CR as it is typed.
class RawTerminal {
 public:
  explicit RawTerminal(int fd);
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool set_ = false;
};

}  // namespace dos
