#pragma once
// The real `morvel` run as a command, as a shell runs it: its standard output and error caught,
// standard output a pipe or a terminal, a terminal of its own or none at all.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace commands_test {

struct CommandOutcome {
  int status = -1;       // the exit status, -1 when it did not exit
  std::string out;       // standard output (what the terminal showed, when it is the terminal)
  std::string err;       // standard error
  std::string terminal;  // what the terminal showed (its own output and any echo)
};

struct CommandSetup {
  std::string program = "morvel";          // an entry point of the build
  std::vector<std::string> args{};         // after the program's name
  std::vector<std::string> environment{};  // "NAME=value" set, beside the test's own environment
  std::vector<std::string> unset{};        // names taken out of it
  bool outputIsTerminal = false;           // standard output on the terminal (else a pipe)
  bool hasTerminal = false;                // a controlling terminal at all (/dev/tty)
  // Once standard error holds this text, `typed` is typed at the terminal (once).
  std::string typeAfter{};
  std::string typed{};
};

inline std::string BinaryOf(const std::string& program) {
  return std::string(MORVEL_BINARY_DIR) + "/" + program;
}
inline std::string MorvelBinary() {
  return BinaryOf("morvel");
}

// Reads every descriptor until all of them are at their end (a terminal is, once the process
// that held it has ended); a run that is not over within a minute is killed (a hung run fails
// its test; it is no timing check).
inline CommandOutcome RunMorvelCommand(const CommandSetup& setup) {
  CommandOutcome outcome;
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return outcome;
  int master = -1, slave = -1;
  if (setup.hasTerminal || setup.outputIsTerminal) {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return outcome;
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
  }
  pid_t child = ::fork();
  if (child == 0) {
    ::setsid();  // no controlling terminal unless it is given below
    if (setup.hasTerminal) ::ioctl(slave, TIOCSCTTY, 0);
    int nullIn = ::open("/dev/null", O_RDONLY);
    ::dup2(nullIn, 0);
    ::dup2(setup.outputIsTerminal ? slave : outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    for (const std::string& name : setup.unset) ::unsetenv(name.c_str());
    for (const std::string& entry : setup.environment) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<std::string> words{BinaryOf(setup.program)};
    words.insert(words.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (slave >= 0) ::close(slave);
  bool typed = setup.typeAfter.empty() && setup.typed.empty();
  if (setup.typeAfter.empty() && !setup.typed.empty() && master >= 0) {
    ::write(master, setup.typed.data(), setup.typed.size());
    typed = true;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  bool outOpen = true, errOpen = true, terminalOpen = master >= 0;
  int status = 0;
  bool exited = false;
  while ((outOpen || errOpen || terminalOpen) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[3] = {{outPipe[0], short(outOpen ? POLLIN : 0), 0},
                     {errPipe[0], short(errOpen ? POLLIN : 0), 0},
                     {master, short(terminalOpen ? POLLIN : 0), 0}};
    ::poll(fds, 3, 100);
    char buffer[4096];
    auto take = [&](int i, bool& open, std::string& into) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        open = false;
        return;
      }
      into.append(buffer, size_t(n));
    };
    take(0, outOpen, outcome.out);
    take(1, errOpen, outcome.err);
    if (terminalOpen) take(2, terminalOpen, outcome.terminal);
    if (!typed && outcome.err.find(setup.typeAfter) != std::string::npos) {
      ::write(master, setup.typed.data(), setup.typed.size());
      typed = true;
    }
    if (!exited && ::waitpid(child, &status, WNOHANG) == child) exited = true;
  }
  if (!exited) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  if (master >= 0) ::close(master);
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (setup.outputIsTerminal) outcome.out = outcome.terminal;
  return outcome;
}

}  // namespace commands_test
