// The real morvel binary over a real shell in a terminal that speaks the kitty keyboard
// protocol (this test is that terminal, on a pty): every key comes as a report of its press and
// release, and the shell, which asked for nothing, gets the bytes a legacy terminal sends. Left
// Ctrl and then left Shift, pressed for real, pop the main screen up; the keyboard protocol
// requests of the shell never reach the terminal.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/dos/dos_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class KittyTerminal {
 public:
  explicit KittyTerminal(const std::string& drive) {
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 90;
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      setenv("TERM", "xterm-kitty", 1);
      setenv("PS1", "SH$ ", 1);
      execl(MORVEL_BINARY_DIR "/morvel", "morvel", "--over-shell", "--shell-command", "bash --norc --noprofile",
            "--date", "1993-03-15", "--drive-c", drive.c_str(), nullptr);
      _exit(127);
    }
  }
  ~KittyTerminal() {
    if (child_ > 0 && !ended_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Reads until `text` has been sent since the last Take, answering the host's query of the
  // keyboard protocol as kitty does (flags 15 pushed) and then its device attributes request.
  bool WaitFor(const std::string& text, int timeoutMs = 5000) {
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (seen_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) return seen_.find(text) != std::string::npos;
      seen_.append(buf, size_t(n));
      all_.append(buf, size_t(n));
      if (!answered_ && all_.find("\x1b[?u\x1b[c") != std::string::npos) {
        Send("\x1b[?15u\x1b[?62;22c");
        answered_ = true;
      }
    }
    return true;
  }
  void Take() { seen_.clear(); }
  void Send(const std::string& bytes) { [[maybe_unused]] ssize_t w = ::write(master_, bytes.data(), bytes.size()); }
  // A key's press and release as kitty reports them under flags 15.
  void Key(int code, int mods = 1) {
    std::string m = std::to_string(mods);
    Send("\x1b[" + std::to_string(code) + (mods == 1 ? "" : ";" + m) + "u");
    Send("\x1b[" + std::to_string(code) + ";" + m + ":3u");
  }
  void Text(const std::string& text) {
    for (char c : text) Key(static_cast<unsigned char>(c));
  }
  int Status() {
    int status = 0;
    waitpid(child_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& All() const { return all_; }

 private:
  int master_ = -1;
  pid_t child_ = -1;
  bool answered_ = false;
  bool ended_ = false;
  std::string seen_, all_;
};

constexpr int Enter = 13;
constexpr int Escape = 27;
constexpr int LeftShift = 57441;
constexpr int LeftCtrl = 57442;

TEST(OverShellKitty, KeysReachALegacyShellAsALegacyTerminalSendsThem) {
  dos_test::TempFolder drive;
  dos_test::WriteHostFile(drive.path() / "COMEVENT", "14 \r\n03/15/1993\r\nMon Dentist\r\n");
  KittyTerminal t(drive.path().string());
  ASSERT_TRUE(t.WaitFor("SH$ ")) << t.All();

  // Shifted letters, and Ctrl-U (which clears what bash has of the line) as a control byte.
  t.Text("echo junk");
  t.Key('u', 5);
  t.Text("echo ");
  t.Key('a', 2);
  t.Text("b-ok");
  t.Take();
  t.Key(Enter);
  ASSERT_TRUE(t.WaitFor("\r\nAb-ok\r\n")) << t.All();

  // The shell's own push and query of the protocol stay between the host and the shell.
  t.Take();
  t.Text("printf '\\e[>1uPUSHED\\n'");
  t.Key(Enter);
  ASSERT_TRUE(t.WaitFor("\r\nPUSHED\r\n")) << t.All();
  EXPECT_EQ(t.All().find("\x1b[>1u"), std::string::npos) << "the shell's push reached the terminal";

  // Left Ctrl held, then left Shift: MORVEL's hot key, pressed for real.
  t.Take();
  t.Send("\x1b[" + std::to_string(LeftCtrl) + ";5u");
  t.Send("\x1b[" + std::to_string(LeftShift) + ";6u");
  t.Send("\x1b[" + std::to_string(LeftShift) + ";6:3u");
  t.Send("\x1b[" + std::to_string(LeftCtrl) + ";1:3u");
  ASSERT_TRUE(t.WaitFor("Dentist")) << t.All();  // the main screen, drawn word by word
  t.Take();
  t.Key(Escape);
  ASSERT_TRUE(t.WaitFor("\x1b[?1049l")) << t.All();

  t.Take();
  t.Text("exit 4");
  t.Key(Enter);
  ASSERT_TRUE(t.WaitFor("MORVEL Unloaded")) << t.All();
  EXPECT_EQ(t.Status(), 4);
}

}  // namespace
