// The real morvel binary over a real shell (bash --norc) in tmux: under the install lines the
// host names the key that pops MORVEL up in this terminal.
#include <gtest/gtest.h>

#include <string>

#include "e2e/over_shell_session.h"
#include "platform/dos/dos_fixture.h"
#include "support/tmux.h"

namespace {

using OverShellPopUpKey = testing_support::InTmux;
using testing_support::Tmux;
using ShellSession = testing_support::OverShellSession;

constexpr const char* Prompt = testing_support::OverShellPrompt;

TEST_F(OverShellPopUpKey, TheLineUnderTheInstallLinesNamesIt) {
  struct Case {
    std::string extra;
    std::string line;
    const char* intent;
  } cases[] = {
      {"", "morvel: in this terminal Ctrl-] pops MORVEL up; `exit` ends the session.", "the default key"},
      {"--substitute 'F12=+CTRL +LSHIFT -LSHIFT -CTRL'",
       "morvel: in this terminal F12 pops MORVEL up; `exit` ends the session.", "the user's substitute key"},
  };
  for (const Case& c : cases) {
    ShellSession s(c.extra);
    Tmux& tmux = s.tmux;
    ASSERT_TRUE(tmux.WaitFor("type MORVEL -r\n" + c.line + "\n")) << c.intent << "\n" << tmux.Capture();
    ASSERT_TRUE(tmux.WaitFor(Prompt)) << c.intent << "\n" << tmux.Capture();
    s.Type("exit 4");
    ASSERT_TRUE(tmux.WaitFor("EXITED 4")) << c.intent << "\n" << tmux.Capture();
  }
}

}  // namespace
