// The user's shell in a pty of its own: which shell $SHELL gives, its exit status as a shell
// reports one, the pty's size as the terminal's, and its output read until its side of the pty
// is let go.
#include "host/shell/shell_process.h"

#include <gtest/gtest.h>
#include <poll.h>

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
    if (poll(&p, 1, 5000) <= 0) return out + "(timed out)";
    if (!shell.Read(out, 4096)) return out;
  }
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
