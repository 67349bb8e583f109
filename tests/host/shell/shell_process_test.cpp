// The user's shell in a pty of its own: which shell $SHELL gives, its exit status as a shell
// reports one, the pty's size as the terminal's, and its output read until its side of the pty
// is let go, every byte of it, when the shell ends before it is read.
#include "host/shell/shell_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace host {
namespace {

// Everything the shell writes until it lets go of the pty.
std::string ReadToEnd(ShellProcess& shell) {
  std::string out;
  for (;;) {
    pollfd p{shell.Fd(), POLLIN, 0};
    int ready = poll(&p, 1, 5000);
    if (ready < 0 && errno == EINTR) continue;  // the shell's SIGCHLD
    if (ready <= 0) return out + "(timed out)";
    if (!shell.Read(out, 4096)) return out;
  }
}

// The shell's status, asked for without waiting until it has one. Null only when its end was
// never seen (after 10 s).
std::optional<int> StatusOnceEnded(ShellProcess& shell) {
  for (int i = 0; i < 10'000; ++i) {
    if (std::optional<int> status = shell.ExitStatus(false)) return status;
    usleep(1000);
  }
  return std::nullopt;
}

// "1,2,...,last" and the line's end as the pty gives it.
std::string Numbers(int last) {
  std::string text;
  for (int n = 1; n <= last; ++n) text += (n > 1 ? "," : "") + std::to_string(n);
  return text + "\r\n";
}

TEST(ShellProcess, ItsStatusAndItsOutput) {
  struct Case {
    const char* command;
    int status;
    const char* output;  // what the shell wrote, in part
  } cases[] = {
      {"echo out; exit 5", 5, "out\r\n"},
      {"kill -TERM $$", 128 + 15, ""},
      {"stty size", 0, "24 81"},
      {"exec /nonexistent/shell", 127, "nonexistent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string error;
    std::unique_ptr<ShellProcess> shell = ShellProcess::Start(c.command, {81, 24}, error);
    ASSERT_NE(shell, nullptr) << error;
    EXPECT_NE(ReadToEnd(*shell).find(c.output), std::string::npos);
    EXPECT_EQ(shell->ExitStatus(true), c.status);
  }
}

// A shell that ends before its output is read: the end is seen without waiting for it, and
// every byte it wrote is still read after it, in order, up to the pty's end when nothing else
// holds it; a job left behind that holds the pty keeps it open, and the shell's end is seen
// all the same.
TEST(ShellProcess, ItsEndIsSeenAndItsOutputReadWhole) {
  struct Case {
    const char* why;
    const char* command;
    int status;
    std::string output;
    bool ptyEnds;
  } cases[] = {
      {"all of it waits in the pty", "seq -s , 1 2000; exit 3", 3, Numbers(2000),
       true},  // 9 KB, which the pty holds
      {"a job left behind holds the pty", "trap '' HUP; cat <&1 >/dev/null & printf left; exit 4", 4, "left",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string error;
    std::unique_ptr<ShellProcess> shell = ShellProcess::Start(c.command, {80, 24}, error);
    ASSERT_NE(shell, nullptr) << error;
    EXPECT_EQ(StatusOnceEnded(*shell), c.status);
    if (c.ptyEnds) {
      EXPECT_EQ(ReadToEnd(*shell), c.output);
      continue;
    }
    std::string out;
    while (out.size() < c.output.size() && shell->Read(out, 4096)) {
    }
    EXPECT_EQ(out, c.output);
    pollfd p{shell->Fd(), POLLIN, 0};
    ASSERT_GE(poll(&p, 1, 0), 0);
    EXPECT_FALSE(p.revents & POLLHUP) << "the job still holds the pty";
  }
}

// Whatever the host's own parent left SIGCHLD at (ignored, so that ended children are reaped
// unasked, or its default), a shell's end is seen and its status is its own, while another
// shell still runs or not; and SIGCHLD is left as it was once no shell runs.
TEST(ShellProcess, ItsEndIsSeenWhateverSIGCHLDWasLeftAt) {
  for (auto disposition : {SIG_IGN, SIG_DFL}) {
    SCOPED_TRACE(disposition == SIG_IGN ? "ignored" : "default");
    struct sigaction given {
    }, before{};
    given.sa_handler = disposition;
    sigemptyset(&given.sa_mask);
    ASSERT_EQ(sigaction(SIGCHLD, &given, &before), 0);
    std::string error;
    std::unique_ptr<ShellProcess> first = ShellProcess::Start("exit 6", {80, 24}, error);
    ASSERT_NE(first, nullptr) << error;
    std::unique_ptr<ShellProcess> second = ShellProcess::Start("read line; exit 7", {80, 24}, error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ(StatusOnceEnded(*first), 6);
    first.reset();
    second->Write("go\n");  // it ends after the first shell is gone
    EXPECT_EQ(StatusOnceEnded(*second), 7);
    second.reset();
    struct sigaction after {};
    sigaction(SIGCHLD, &before, &after);
    EXPECT_EQ(after.sa_handler, disposition);
  }
}

// $SHELL as the environment holds it for the length of a test, and put back after it.
class ShellVariable {
 public:
  ShellVariable() {
    if (const char* s = std::getenv("SHELL")) saved_ = s;
  }
  ~ShellVariable() {
    if (saved_) {
      setenv("SHELL", saved_->c_str(), 1);
    } else {
      unsetenv("SHELL");
    }
  }
  void Set(const char* value) {
    if (value) {
      setenv("SHELL", value, 1);
    } else {
      unsetenv("SHELL");
    }
  }

 private:
  std::optional<std::string> saved_;
};

// A $SHELL that names nothing to run falls back to /bin/sh, and the user is told why; one that
// is not set at all falls back without a word.
TEST(ShellProcess, TheShellIsSHELLsOrSaysWhyNot) {
  struct Case {
    const char* shell;  // nullptr: unset
    const char* path;
    const char* fallback;
  } cases[] = {
      {"/bin/sh", "/bin/sh", ""},
      {"/bin/true", "/bin/true", ""},
      {nullptr, "/bin/sh", ""},
      {"", "/bin/sh", ""},
      {"/nonexistent", "/bin/sh",
       "morvel: $SHELL (/nonexistent) cannot be run: No such file or directory\n"
       "morvel: running /bin/sh instead\n"},
      {"/tmp", "/bin/sh",
       "morvel: $SHELL (/tmp) cannot be run: not a file\n"
       "morvel: running /bin/sh instead\n"},
      {"bash", "/bin/sh",
       "morvel: $SHELL (bash) is not a path to a program\n"
       "morvel: running /bin/sh instead\n"},
  };
  ShellVariable variable;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell ? c.shell : "(unset)");
    variable.Set(c.shell);
    ShellChoice choice = ChooseShell();
    EXPECT_EQ(choice.path, c.path);
    EXPECT_EQ(choice.fallback, c.fallback);
  }
}

TEST(ShellProcess, AResizeReachesTheShell) {
  std::string error;
  std::unique_ptr<ShellProcess> shell = ShellProcess::Start(
      "trap 'stty size; exit 0' WINCH; echo ready; while :; do sleep 0.05; done", {80, 24}, error);
  ASSERT_NE(shell, nullptr) << error;
  std::string out;
  while (out.find("ready") == std::string::npos) {
    pollfd p{shell->Fd(), POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 5000), 0) << out;
    ASSERT_TRUE(shell->Read(out, 4096)) << out;
  }
  shell->Resize({100, 30});
  EXPECT_NE(ReadToEnd(*shell).find("30 100"), std::string::npos);
  EXPECT_EQ(shell->ExitStatus(true), 0);
}

}  // namespace
}  // namespace host
