#include "platform/dos/raw_terminal.h"

#include <termios.h>

namespace dos {

RawTerminal::RawTerminal(int fd) : fd_(fd) {
  if (::tcgetattr(fd, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_lflag &= tcflag_t(~(ECHO | ICANON | ISIG | IEXTEN));
  raw.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  set_ = ::tcsetattr(fd, TCSANOW, &raw) == 0;
}

RawTerminal::~RawTerminal() {
  if (set_) ::tcsetattr(fd_, TCSANOW, &saved_);
}

}  // namespace dos
