#include "host/printer_sink.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

extern char** environ;

namespace host {

namespace {
constexpr std::string_view DefaultFileName = "lpt1.txt";
constexpr char CommandMark = '|';
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t FormFeed = 0x0C;
constexpr const char* Shell = "/bin/sh";

// A command that ends early closes its input; the write then fails with EPIPE instead of
// raising SIGPIPE, which the terminal host takes as a reason to end. The signal is blocked on
// the printer's own thread only, and one left pending by a failed write is taken back.
void BlockBrokenPipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ForgetBrokenPipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  timespec none{};
  while (sigtimedwait(&set, nullptr, &none) == SIGPIPE) {
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}
}  // namespace

std::filesystem::path DefaultPrinterFile(const std::filesystem::path& driveC) {
  std::filesystem::path folder = std::filesystem::absolute(driveC).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // "c/" names the folder "c"
  return folder.parent_path() / DefaultFileName;
}

std::unique_ptr<machine::PrinterPort> MakePrinterSink(const std::string& option,
                                                      const std::filesystem::path& driveC) {
  if (!option.empty() && option.front() == CommandMark)
    return std::make_unique<CommandPrinter>(option.substr(1));
  return std::make_unique<FilePrinter>(option.empty() ? DefaultPrinterFile(driveC)
                                                      : std::filesystem::path(option));
}

// --- A host file.

FilePrinter::~FilePrinter() {
  if (file_) std::fclose(file_);
}

bool FilePrinter::Ready() const {
  if (!file_) file_ = std::fopen(path_.c_str(), "ab");
  return file_ != nullptr;
}

bool FilePrinter::Write(uint8_t byte) {
  if (!Ready()) return false;
  if (std::fputc(byte, file_) == EOF) return false;
  if (byte == LineFeed || byte == FormFeed) return std::fflush(file_) == 0;
  return true;
}

// --- Printouts.

void PrintoutCollector::Take(uint8_t byte, Clock::time_point now) {
  bytes_.push_back(char(byte));
  last_ = now;
}

std::optional<PrintoutCollector::Clock::time_point> PrintoutCollector::EndsAt() const {
  if (bytes_.empty() || uint8_t(bytes_.back()) != FormFeed) return std::nullopt;
  return last_ + quiet_;
}

std::optional<std::string> PrintoutCollector::Ended(Clock::time_point now) {
  std::optional<Clock::time_point> end = EndsAt();
  if (!end || now < *end) return std::nullopt;
  return Rest();
}

std::string PrintoutCollector::Rest() {
  std::string printout;
  printout.swap(bytes_);
  return printout;
}

// --- A command.

CommandPrinter::CommandPrinter(std::string command, PrintoutCollector::Clock::duration quiet)
    : command_(std::move(command)), collector_(quiet), worker_([this] { Work(); }) {}

CommandPrinter::~CommandPrinter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
  for (const std::string& failure : failures_) std::cerr << "printer: " << failure << "\n";
}

bool CommandPrinter::Write(uint8_t byte) {
  {
    std::lock_guard lock(mutex_);
    collector_.Take(byte, PrintoutCollector::Clock::now());
  }
  wake_.notify_one();
  return true;
}

void CommandPrinter::Work() {
  BlockBrokenPipe();
  std::unique_lock lock(mutex_);
  for (;;) {
    std::optional<std::string> printout = collector_.Ended(PrintoutCollector::Clock::now());
    if (!printout && stopping_) printout = collector_.Rest();
    if (printout && !printout->empty()) {
      // The guest goes on printing while the command runs.
      lock.unlock();
      std::optional<std::string> failure = Hand(*printout);
      lock.lock();
      if (failure) failures_.push_back(*failure);
      continue;
    }
    if (stopping_) return;
    if (std::optional<PrintoutCollector::Clock::time_point> end = collector_.EndsAt()) {
      wake_.wait_until(lock, *end);
    } else {
      wake_.wait(lock);
    }
  }
}

std::optional<std::string> CommandPrinter::Hand(const std::string& printout) const {
  const std::string what = "the command '" + command_ + "'";
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0)
    return what + " could not be given a printout: " + std::strerror(errno);

  // The printout on its standard input; its output would only disturb the screen.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // The command starts with the signals as a shell expects them, not as this thread has them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, pipeSignal;
  sigemptyset(&none);
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string shellName = "sh", dashC = "-c", command = command_;
  char* argv[] = {shellName.data(), dashC.data(), command.data(), nullptr};
  pid_t child = 0;
  int spawned = posix_spawn(&child, Shell, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeFds[0]);
  if (spawned != 0) {
    ::close(pipeFds[1]);
    return what + " could not be started: " + std::strerror(spawned);
  }

  bool taken = WriteAll(pipeFds[1], printout);
  ::close(pipeFds[1]);
  if (!taken) ForgetBrokenPipe();
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return what + " ended with exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) return what + " was ended by signal " + std::to_string(WTERMSIG(status));
  if (!taken) return what + " did not take the whole printout";
  return std::nullopt;
}

}  // namespace host
