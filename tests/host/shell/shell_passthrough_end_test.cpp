// The shell's end as the pass-through sees it: what the shell wrote last, still in its pty when
// its end is seen, is shown whole before the session goes on without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "host/pty.h"
#include "host/shell/shell_passthrough.h"
#include "platform/machine/machine.h"

namespace host {
namespace {

// A line of letters a to z over and over, as many as the shell writes.
std::string Letters(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += char('a' + i % 26);
  return text;
}

// The shell writes several of the pass-through's looks at its pty, and less than any pty holds,
// so that it ends with all of it unread; the pass-through is asked for the shell's end before
// anything has read the pty. The looks are made small for this: a pty's room depends on how the
// writes fall and may be less than ReadLimit (a shell writing more would wait for a reader).
TEST(ShellPassthroughEnd, WhatTheShellWroteLastIsShownWhole) {
  constexpr size_t Look = 1024;
  constexpr size_t Written = 5 * Look + 600;
  static_assert(Written < size_t(8) << 10, "what a pty surely holds");
  testing::Pty pty;
  ASSERT_TRUE(pty.Ok());
  std::string error;
  std::unique_ptr<Terminal> terminal = Terminal::Open(error, pty.Path(), true);
  ASSERT_NE(terminal, nullptr) << error;
  // The terminal is read all along, so that no write to it waits.
  std::atomic<bool> stop{false};
  std::string shown;
  std::thread reader([&] {
    while (!stop) shown += pty.Read(10);
  });
  machine::Machine m;
  std::optional<int> status;
  {
    ShellPassthrough passthrough(*terminal,
                                 "awk 'BEGIN { for (i = 0; i < " + std::to_string(Written) +
                                     "; i++) printf \"%c\", 97 + i % 26 }'; exit 3",
                                 Look);
    passthrough.Started(m, true);
    for (int i = 0; i < 10'000 && !status; ++i) {
      status = passthrough.ShellEnded(m);
      if (!status) usleep(1000);
    }
  }
  stop = true;
  reader.join();
  shown += pty.Read(50);
  EXPECT_EQ(status, 3);
  std::string written = Letters(Written);
  size_t at = shown.find(written.substr(0, 26));
  ASSERT_NE(at, std::string::npos) << "nothing the shell wrote was shown";
  EXPECT_EQ(shown.substr(at, written.size()), written);
}

}  // namespace
}  // namespace host
