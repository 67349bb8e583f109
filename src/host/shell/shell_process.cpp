#include "host/shell/shell_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host {

namespace {

constexpr const char* FallbackShell = "/bin/sh";

// A read of the pty's master side gives what its line discipline holds, a few KB at most.
constexpr size_t ReadBufferBytes = size_t(64) << 10;

// SIGCHLD is counted while any shell runs, so that the pass-through, which asks whether the
// shell has ended after every look at the pty, calls waitpid only when a child may have ended.
// The host starts no other child that it leaves to a handler of its own; the disposition there
// was before the first shell comes back after the last one is reaped.
std::atomic<unsigned> childChanges{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "the count is taken in a signal handler");
int shellsRunning = 0;
struct sigaction beforeShells {};

void OnChildChange(int) {
  childChanges.fetch_add(1, std::memory_order_relaxed);
}

void CountChildChanges() {
  if (shellsRunning++ > 0) return;
  struct sigaction a {};
  a.sa_handler = OnChildChange;
  sigemptyset(&a.sa_mask);
  a.sa_flags = SA_RESTART | SA_NOCLDSTOP;  // only an end matters
  sigaction(SIGCHLD, &a, &beforeShells);
}

void StopCountingChildChanges() {
  if (--shellsRunning == 0) sigaction(SIGCHLD, &beforeShells, nullptr);
}

winsize WindowSize(TerminalSize size) {
  winsize w{};
  w.ws_col = uint16_t(size.columns);
  w.ws_row = uint16_t(size.rows);
  return w;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecShell(const std::vector<const char*>& argv) {
  // The signals the host handles or ignores come back to their defaults for the shell.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGCONT, SIGWINCH, SIGTTOU, SIGTTIN,
                  SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(argv[0], const_cast<char* const*>(argv.data()));
  const char message[] = "morvel: cannot start the shell\n";
  [[maybe_unused]] ssize_t w = ::write(2, message, sizeof message - 1);
  _exit(127);
}

int StatusOf(int wstatus) {
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return 1;
}

}  // namespace

ShellChoice ChooseShell() {
  const char* named = std::getenv("SHELL");
  if (!named || !*named) return {FallbackShell, {}};
  std::string shell = named;
  std::string why;
  struct stat file {};
  if (shell.front() != '/') {
    why = "is not a path to a program";  // a shell is started by its path, as login(1) does
  } else if (access(shell.c_str(), X_OK) != 0) {
    why = std::string("cannot be run: ") + std::strerror(errno);
  } else if (stat(shell.c_str(), &file) == 0 && !S_ISREG(file.st_mode)) {
    why = "cannot be run: not a file";  // a folder passes the check for execute permission
  }
  if (why.empty()) return {shell, {}};
  return {FallbackShell,
          "morvel: $SHELL (" + shell + ") " + why + "\nmorvel: running " + FallbackShell + " instead\n"};
}

std::unique_ptr<ShellProcess> ShellProcess::Start(const std::optional<std::string>& command,
                                                  TerminalSize size, std::string& error) {
  std::string shell = command ? FallbackShell : ChooseShell().path;
  // Everything the child needs is made before the fork.
  std::vector<const char*> argv;
  if (command) {
    argv = {FallbackShell, "-c", command->c_str(), nullptr};
  } else {
    argv = {shell.c_str(), nullptr};
  }
  winsize w = WindowSize(size);
  int master = -1;
  // Every signal is held across the fork, so that none runs the host's handlers in the child
  // before ExecShell has put the defaults back; the parent's mask comes back after it. SIGCHLD
  // is counted from before the fork, so that a shell that ends at once is seen to.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &before);
  CountChildChanges();
  unsigned changes = childChanges.load();
  pid_t pid = forkpty(&master, nullptr, nullptr, &w);
  if (pid == 0) ExecShell(argv);
  int forkError = errno;
  if (pid < 0) StopCountingChildChanges();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) {
    error = std::string("cannot make a pseudo-terminal for the shell: ") + std::strerror(forkError);
    return nullptr;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  return std::unique_ptr<ShellProcess>(new ShellProcess(master, pid, changes));
}

ShellProcess::ShellProcess(int master, pid_t pid, unsigned changesSeen)
    : master_(master), pid_(pid), childChangesSeen_(changesSeen), readBuffer_(new char[ReadBufferBytes]) {}

ShellProcess::~ShellProcess() {
  ::close(master_);
  if (!Reap(false)) {
    // A shell that ignores the hang-up is given a second to end before it is killed.
    kill(pid_, SIGHUP);
    for (int i = 0; i < 100 && !Reap(false); ++i) usleep(10'000);
    if (!status_) {
      kill(pid_, SIGKILL);
      Reap(true);
    }
  }
  StopCountingChildChanges();
}

void ShellProcess::Resize(TerminalSize size) {
  winsize w = WindowSize(size);
  ioctl(master_, TIOCSWINSZ, &w);  // the kernel sends the pty's foreground group SIGWINCH
}

bool ShellProcess::Read(std::string& out, size_t most) {
  if (most == 0) return true;
  ssize_t n = ::read(master_, readBuffer_.get(), std::min(most, ReadBufferBytes));
  if (n > 0) {
    out.append(readBuffer_.get(), size_t(n));
    return true;
  }
  // EIO: the last holder of the pty's other side let go of it.
  return n < 0 && (errno == EAGAIN || errno == EINTR);
}

void ShellProcess::Write(std::string_view bytes) {
  input_.append(bytes);
  FlushInput();
}

void ShellProcess::FlushInput() {
  while (!input_.empty()) {
    ssize_t n = ::write(master_, input_.data(), input_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (errno != EAGAIN) input_.clear();  // the shell is gone: its input with it
      return;
    }
    input_.erase(0, size_t(n));
  }
}

std::optional<int> ShellProcess::ExitStatus(bool wait) {
  if (status_ || wait) return Reap(wait);
  // The count is taken before waitpid: a SIGCHLD after it makes the next call look again.
  unsigned changes = childChanges.load();
  if (changes == childChangesSeen_) return std::nullopt;
  childChangesSeen_ = changes;
  return Reap(false);
}

std::optional<int> ShellProcess::Reap(bool wait) {
  if (status_) return status_;
  int wstatus = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &wstatus, wait ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_ && (WIFEXITED(wstatus) || WIFSIGNALED(wstatus))) status_ = StatusOf(wstatus);
  if (r < 0) status_ = 1;  // not ours to wait for any more
  return status_;
}

}  // namespace host
