// The real morvel binary over a real shell (bash --norc) in tmux: with --pop-up-at the host
// presses the hot key itself at that time of day, over whatever runs in the shell. The host's
// clock for --pop-up-at is moved for the test (MORVEL_POP_UP_CLOCK_OFFSET) so that the time
// comes a few seconds after the start.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "e2e/over_shell_session.h"
#include "platform/dos/dos_fixture.h"
#include "support/tmux.h"

namespace {

using OverShellPopUpAt = testing_support::InTmux;
using testing_support::Tmux;
using ShellSession = testing_support::OverShellSession;

constexpr const char* Prompt = testing_support::OverShellPrompt;
constexpr const char* Dentist = "03/15/1993 Mon Dentist";
// How long after the start the time given comes: enough for MORVEL to install and the shell
// to start first.
constexpr int LeadSeconds = 6;

// A time of day a minute or two ahead, the clock offset that makes it come LeadSeconds after
// now, and a time half a day away, which does not come during the test.
struct SoonTime {
  std::string at;  // HH:MM
  std::string faraway;
  long long offset = 0;  // seconds
};

std::string TimeOfDay(time_t when) {
  tm t{};
  localtime_r(&when, &t);
  char at[8];
  std::snprintf(at, sizeof at, "%02d:%02d", t.tm_hour, t.tm_min);
  return at;
}

SoonTime Soon() {
  time_t now = time(nullptr);
  time_t ahead = now + 120;
  tm t{};
  localtime_r(&ahead, &t);
  t.tm_sec = 0;
  time_t comes = mktime(&t);
  return {TimeOfDay(comes), TimeOfDay(comes + 12 * 3600), (long long)(comes - now - LeadSeconds)};
}

// The time comes while a program runs in the shell: MORVEL pops up over it as for the user's
// own key, and ESC gives the program's screen back.
TEST_F(OverShellPopUpAt, TheHotKeyIsPressedAtTheTimeGivenOverWhatRunsInTheShell) {
  SoonTime soon = Soon();
  ShellSession s("--pop-up-at " + soon.faraway + " --pop-up-at " + soon.at,
                 "MORVEL_POP_UP_CLOCK_OFFSET=" + std::to_string(soon.offset));
  Tmux& tmux = s.tmux;
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  s.Type("seq -f \"line %g of the long file\" 1 500 | less");
  ASSERT_TRUE(tmux.WaitFor("line 29 of the long file")) << tmux.Capture();
  std::string page = tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor(Dentist, (LeadSeconds + 10) * 1000)) << "popped up at " << soon.at << "\n"
                                                                << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitForScreen(page)) << "less's page exactly back:\n" << tmux.Capture();
  tmux.Send("q");
  ASSERT_TRUE(tmux.WaitFor(Prompt)) << tmux.Capture();
  s.Type("exit 5");
  ASSERT_TRUE(tmux.WaitFor("EXITED 5")) << tmux.Capture();
}

}  // namespace
