#pragma once
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/terminal_size.h"

namespace host {

// The shell a run without a command starts: the program $SHELL names, else /bin/sh. When $SHELL
// is set but names nothing that can be run, the user is told why (`fallback`, lines for the
// normal screen, each ended by '\n'); an unset or empty $SHELL goes to /bin/sh without a word.
struct ShellChoice {
  std::string path;
  std::string fallback;  // empty when $SHELL's own program is the shell
};
ShellChoice ChooseShell();

// The user's own shell in a pseudo-terminal of its own: the host reads what it writes and
// writes it the user's keys. The pty's size follows the real terminal's (Resize, which also
// sends the shell's foreground job SIGWINCH, as the kernel does on a size change).
class ShellProcess {
 public:
  // Starts `command` by /bin/sh -c, or with no command the shell ChooseShell gives, as an
  // interactive shell in a new session whose controlling terminal is the pty. Null, with
  // error set, when it cannot be started.
  static std::unique_ptr<ShellProcess> Start(const std::optional<std::string>& command, TerminalSize size,
                                             std::string& error);

  // Hangs the pty up (the shell gets SIGHUP, as at a closed window) and reaps the shell; one
  // that has not ended a second later is killed.
  ~ShellProcess();
  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;

  // The pty's master side, non-blocking: readable when the shell wrote, writable when input
  // waits (InputWaiting) and the pty takes more.
  int Fd() const { return master_; }
  void Resize(TerminalSize size);

  // What the shell wrote, up to `most` bytes (what one read of the pty gives: a few KB),
  // appended to out. False once its side is closed: the shell and everything it started have
  // let go of the pty.
  bool Read(std::string& out, size_t most);
  // The user's input for the shell, in order; what the pty does not take now waits for
  // FlushInput.
  void Write(std::string_view bytes);
  bool InputWaiting() const { return !input_.empty(); }
  void FlushInput();

  // The shell's exit status once it has ended, as a shell reports one: its exit code, or 128
  // plus the signal that ended it. Waits for it when wait is true. Without waiting it is cheap
  // to ask often: the shell is looked for only when a child of the host has ended (SIGCHLD)
  // since it was last looked for.
  std::optional<int> ExitStatus(bool wait);

 private:
  ShellProcess(int master, pid_t pid, unsigned changesSeen);

  // waitpid's answer, taken as the status when the shell has ended.
  std::optional<int> Reap(bool wait);

  int master_;
  pid_t pid_;
  std::optional<int> status_;
  std::string input_;
  unsigned childChangesSeen_;  // the count of SIGCHLD when the shell was last looked for
  // What a read takes, kept from read to read so that none pays for a buffer of its own.
  std::unique_ptr<char[]> readBuffer_;
};

}  // namespace host
