#pragma once
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/pty.h"

namespace host::testing {

// Runs body in a child process on the pty and returns its wait status.
template <typename Body>
int InChild(Body body, int waitOptions = 0, pid_t* child = nullptr) {
  pid_t pid = fork();
  if (pid == 0) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    body();
    _exit(99);
  }
  if (child) *child = pid;
  int status = 0;
  waitpid(pid, &status, waitOptions);
  return status;
}

// What a child on the pty wrote until it stopped itself, and after it was let go on.
struct Suspension {
  bool stopped = false;
  std::string atStop;
  bool modesAsAtStartAtStop = false;  // the terminal's modes while it is stopped
  int endStatus = 0;
  std::string afterResume;
};

// Runs body in a group of its own (a stop signal to an orphaned group would be dropped) until it
// stops, then lets it go on to its end.
template <typename Body>
Suspension StopAndResume(Pty& pty, Body body) {
  pid_t child = 0;
  int status = InChild(
      [&] {
        setpgid(0, 0);
        body();
      },
      WUNTRACED, &child);
  Suspension s;
  s.stopped = WIFSTOPPED(status);
  if (!s.stopped) return s;
  s.atStop = pty.Read();
  s.modesAsAtStartAtStop = pty.ModesAsAtStart();
  kill(child, SIGCONT);
  waitpid(child, &s.endStatus, 0);
  s.afterResume = pty.Read();
  return s;
}

}  // namespace host::testing
