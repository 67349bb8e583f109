#pragma once
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace host::testing {

// A pseudo-terminal standing in for the user's: the code under test opens its slave side; the
// test reads what was sent from the master side, types there, and looks at the slave's modes
// and at the input waiting on it.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    path_ = ptsname(master_);
    // A slave held open keeps the pty's modes between the terminal's opens and closes.
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    tcgetattr(slave_, &original_);
  }
  ~Pty() {
    if (slave_ >= 0) ::close(slave_);
    CloseMaster();
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool Ok() const { return slave_ >= 0; }
  const char* Path() const { return path_.c_str(); }

  // Everything sent until nothing more comes for quietMs.
  std::string Read(int quietMs = 50) {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, quietMs) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    return got;
  }
  // Types on the keyboard: the bytes a terminal sends for keys.
  void Type(std::string_view bytes) const {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += size_t(n);
    }
  }
  // What is sent meanwhile is dropped, so that drawing never blocks on a full pty.
  void Drain(std::chrono::milliseconds for_) const {
    auto until = std::chrono::steady_clock::now() + for_;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
        char buf[4096];
        if (::read(master_, buf, sizeof buf) <= 0) return;
      }
    }
  }
  // Input bytes that wait on the terminal, unread (in canonical mode only whole lines count).
  int PendingInput() const {
    int n = 0;
    ioctl(slave_, FIONREAD, &n);
    return n;
  }
  // Whatever input waits, unread, whatever the modes: what the shell would read next.
  std::string TakeInput() const {
    termios modes = Modes();
    termios raw = modes;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = ::read(slave_, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    tcsetattr(slave_, TCSANOW, &modes);
    return got;
  }
  // Waits (up to a second) until that many input bytes wait: a pty hands typed bytes over a
  // moment after they were written.
  bool WaitForPendingInput(int bytes) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (PendingInput() < bytes) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // The user's terminal goes away.
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  termios Modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  bool ModesAsAtStart() const {
    termios t = Modes();
    return t.c_iflag == original_.c_iflag && t.c_oflag == original_.c_oflag &&
           t.c_lflag == original_.c_lflag && t.c_cflag == original_.c_cflag;
  }
  bool Raw() const {
    termios t = Modes();
    return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_oflag & OPOST) && !(t.c_iflag & ICRNL);
  }
  void SetSize(unsigned short columns, unsigned short rows) {
    winsize w{};
    w.ws_col = columns;
    w.ws_row = rows;
    ioctl(master_, TIOCSWINSZ, &w);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  termios original_{};
};

}  // namespace host::testing
