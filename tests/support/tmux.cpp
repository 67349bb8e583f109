#include "support/tmux.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

namespace testing_support {

namespace {
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  ::pclose(p);
  return out;
}

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
}  // namespace

bool Tmux::Available() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

Tmux::Tmux(int columns, int rows)
    : socket_("morvel-test-" + std::to_string(::getpid()) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())),
      columns_(columns),
      rows_(rows) {}

Tmux::~Tmux() {
  Run("kill-server 2>/dev/null");
}

std::string Tmux::Run(const std::string& args) {
  return Shell("tmux -L " + socket_ + " " + args);
}

void Tmux::Start(const std::string& command) {
  Run("new-session -d -x " + std::to_string(columns_) + " -y " + std::to_string(rows_) + " " +
      Quoted("TERM=xterm-256color; export TERM; " + command));
}

void Tmux::Send(const std::string& keys) {
  Run("send-keys -t 0 " + keys);
}

void Tmux::Paste(const std::string& text) {
  Run("set-buffer -- " + Quoted(text));
  Run("paste-buffer -p -t 0");
}

std::string Tmux::Capture(bool escapes) {
  return Run(escapes ? "capture-pane -p -e -t 0" : "capture-pane -p -t 0");
}

bool Tmux::WaitFor(const std::string& text, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    if (Capture().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool Tmux::WaitForScreen(const std::string& screen, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    if (Capture() == screen) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string Tmux::Format(const std::string& format) {
  std::string out = Run("display-message -p -t 0 " + Quoted(format));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void Tmux::Resize(int columns, int rows) {
  Run("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

}  // namespace testing_support
