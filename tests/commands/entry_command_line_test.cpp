// The entry point's own words: the help, the version, and the command options' refusals.
#include <gtest/gtest.h>

#include <string>

#include "command_process.h"

namespace {

using commands_test::CommandOutcome;
using commands_test::CommandSetup;
using commands_test::RunMorvelCommand;

// Runs each entry point with both outputs on pipes and no controlling terminal, so the refusals
// appear as a script would see them. Status 2 goes with each refused command line, 0 with the help
// and the version.
TEST(EntryCommandLine, HelpVersionAndCommandsThatCannotBe) {
  struct Case {
    const char* intent;
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string outStart;  // what standard output begins with
    std::string err;
  };
  const Case cases[] = {
      {"-h alone is the help", "morvel", {"-h"}, 0, "Usage: morvel [host options] [program arguments]\n", ""},
      {"--version is the program's own", "morvel", {"--version"}, 0, "morvel (MORVEL) 5.1\n", ""},
      {"a command takes no terminal of its own, so none for a shell",
       "morvel",
       {"--list", "--over-shell"},
       2,
       "",
       "morvel: --list cannot go with --over-shell\nTry 'morvel --help'.\n"},
      {"nor a key script",
       "morvel",
       {"--list", "--keys", "ESC"},
       2,
       "",
       "morvel: --list runs without a key script\nTry 'morvel --help'.\n"},
      {"the commands are MORVEL's",
       "mrvkeys",
       {"--list"},
       2,
       "",
       "mrvkeys: --list is MORVEL's alone\nTry 'mrvkeys --help'.\n"},
      {"-h alone is any entry point's help", "mrvconv", {"-h"}, 0, "Usage: mrvconv [host options]", ""},
  };
  for (const Case& k : cases) {
    CommandSetup setup;
    setup.program = k.program;
    setup.args = k.args;
    CommandOutcome got = RunMorvelCommand(setup);
    // A program that could not be started gives 127 and one ended by a signal gives -1, so neither
    // passes for an expected 0 or 2.
    EXPECT_EQ(got.status, k.status) << k.intent;
    // Only as much output as outStart is long is compared, which leaves out the rest of the help;
    // an empty outStart puts no condition on it.
    EXPECT_EQ(got.out.substr(0, k.outStart.size()), k.outStart) << k.intent;
    EXPECT_EQ(got.err, k.err) << k.intent;
  }
}

}  // namespace
