#pragma once
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace dos_test {

// How a run as an ordinary user went: skipped (and why), or what the body found wrong ("" for
// nothing).
struct UserRun {
  std::string skipped;
  std::string complaint;
};

// Runs body as an ordinary user, for what only permissions decide: root writes through every
// one. Not as root, body runs here; as root, in a child process that hands folder and what it
// holds to nobody and becomes nobody. body returns "" when all was as it should be, else what
// was wrong; it must not use the test framework's assertions, which a child cannot report.
inline UserRun RunAsOrdinaryUser(const std::filesystem::path& folder,
                                 const std::function<std::string()>& body) {
  if (::geteuid() != 0) return {"", body()};
  constexpr uid_t NobodyId = 65534;  // Debian's nobody and nogroup
  const passwd* nobody = ::getpwnam("nobody");
  uid_t uid = nobody ? nobody->pw_uid : NobodyId;
  gid_t gid = nobody ? nobody->pw_gid : NobodyId;
  std::error_code ec;
  if (::lchown(folder.c_str(), uid, gid) != 0) return {"cannot hand the folder to nobody", ""};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (::lchown(entry.path().c_str(), uid, gid) != 0) return {"cannot hand the folder to nobody", ""};
  }
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {"no pipe for the child's answer", ""};
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return {"cannot start a child process", ""};
  if (child == 0) {
    ::close(pipeEnds[0]);
    // The answer's first letter: S skipped, F found a fault, O all well.
    std::string answer;
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
      answer = std::string("Scannot become nobody: ") + std::strerror(errno);
    } else if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
      answer = "Snobody cannot reach " + folder.string();
    } else {
      try {
        std::string complaint = body();
        answer = complaint.empty() ? "O" : "F" + complaint;
      } catch (const std::exception& e) {
        answer = std::string("F") + e.what();
      }
    }
    for (size_t at = 0; at < answer.size();) {
      ssize_t n = ::write(pipeEnds[1], answer.data() + at, answer.size() - at);
      if (n <= 0) break;
      at += size_t(n);
    }
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, size_t(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || answer.empty())
    return {"", "the child process as nobody ended without an answer"};
  if (answer[0] == 'S') return {answer.substr(1), ""};
  return {"", answer[0] == 'F' ? answer.substr(1) : ""};
}

}  // namespace dos_test
