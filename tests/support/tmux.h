#pragma once
#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// A real terminal for end-to-end runs of the binaries: a tmux server of its own (its own
// socket), one window of the given size.
class Tmux {
 public:
  static bool Available();

  Tmux(int columns, int rows);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Runs a shell command in the window.
  void Start(const std::string& command);
  // tmux send-keys arguments, as tmux spells keys ("Escape", "C-]", "-l text").
  void Send(const std::string& keys);
  // Pastes text as a terminal does: bracketed when the program has asked for that.
  void Paste(const std::string& text);
  // The screen's text; with escapes, the colours as SGR sequences too.
  std::string Capture(bool escapes = false);
  // Waits until the screen holds text, up to timeoutMs; the last capture either way.
  bool WaitFor(const std::string& text, int timeoutMs = 5000);
  // Waits until the screen is exactly this capture, up to timeoutMs.
  bool WaitForScreen(const std::string& screen, int timeoutMs = 5000);
  // A tmux format of the pane, such as "#{alternate_on}" (whether it is on the alternate screen).
  std::string Format(const std::string& format);
  // The window's size changes, as when the user drags its corner.
  void Resize(int columns, int rows);

 private:
  std::string Run(const std::string& args);
  std::string socket_;
  int columns_, rows_;
};

// The fixture of the tests that run the binaries in a real terminal: each is skipped where tmux
// is not installed. A suite takes it under its own name (using TerminalRun = InTmux).
class InTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

}  // namespace testing_support
