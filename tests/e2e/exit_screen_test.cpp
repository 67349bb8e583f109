// The real binaries in a real terminal (tmux): what a program leaves on the PC's screen when it
// ends stays on the terminal's normal screen, below what the shell showed before; a MORVEL
// visit, which puts back the screen it found, leaves nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos_fixture.h"
#include "support/tmux.h"

namespace {

using ExitScreen = testing_support::InTmux;

using testing_support::Tmux;

constexpr const char* Mark = "SHELL-SCREEN-MARK";

// The terminal's text between the shell's mark and the exit status echoed after the program.
std::string Between(const std::string& screen, const std::string& status) {
  size_t from = screen.find(Mark);
  size_t to = screen.find(status);
  if (from == std::string::npos || to == std::string::npos || to < from) return "(not found)";
  from += std::string(Mark).size();
  return screen.substr(from, to - from);
}

struct ExitCase {
  const char* intent;
  const char* command;             // the binary and its arguments
  std::vector<std::string> files;  // name, content, ... put on drive C: first
  const char* ready;               // what the screen shows when the keys may be sent
  std::vector<std::string> keys;   // tmux send-keys arguments, one call each
  const char* status;              // the exit status line the shell echoes
  std::vector<std::string> left;   // lines the terminal shows afterwards, in this order
};

TEST_F(ExitScreen, WhatTheProgramLeftStaysOnTheTerminal) {
  const ExitCase cases[] = {
      {"MRVKEYS's closing text",
       "mrvkeys",
       {},
       "Please press your SHIFT key:",
       {"M-k", "Enter", "y"},
       "EXITED 0",
       {"Your HotKey configuration file for MORVEL has been created.", "MORVEL -r.",
        "Once installed, MORVEL can be activated by pressing ALT-K"}},
      {"MRVCONV without an archive",
       "mrvconv",
       {},
       nullptr,
       {},
       "EXITED 0",
       {"Converting file MRVARC.EVT.....", "Cannot find MRVARC.EVT in this directory....."}},
      {"MRVCONV converting an archive",
       "mrvconv",
       {"MRVARC.EVT", "03/15/1993 Mon dentist\r\n"},
       nullptr,
       {},
       "EXITED 0",
       {"Converting file MRVARC.EVT.....", "Conversion completed"}},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.intent);
    dos_test::TempFolder drive;
    for (size_t i = 0; i + 1 < c.files.size(); i += 2)
      dos_test::WriteHostFile(drive.path() / c.files[i], c.files[i + 1]);
    Tmux tmux(90, 30);
    tmux.Start(std::string("echo ") + Mark + "; " MORVEL_BINARY_DIR "/" + c.command + " --drive-c " +
               drive.path().string() + "; echo EXITED $?; sleep 30");
    if (c.ready) {
      ASSERT_TRUE(tmux.WaitFor(c.ready)) << tmux.Capture();
    }
    for (const std::string& keys : c.keys) tmux.Send(keys);
    ASSERT_TRUE(tmux.WaitFor(c.status)) << tmux.Capture();
    std::string left = Between(tmux.Capture(), c.status);
    size_t at = 0;
    for (const std::string& line : c.left) {
      at = left.find(line, at);
      ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << left;
    }
  }
}

// A swapping start goes resident (to the swap files, with no expanded or extended memory):
// the machine goes on at the prompt, so its screen is still the PC's.
TEST_F(ExitScreen, ASwappingStartStaysAndThePromptFollows) {
  dos_test::TempFolder drive;
  Tmux tmux(90, 30);
  tmux.Start(std::string(MORVEL_BINARY_DIR "/morvel -s --drive-c ") + drive.path().string() + "; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("C:\\>")) << tmux.Capture();
  std::string screen = tmux.Capture();
  size_t at = 0;
  for (const char* line :
       {"MORVEL is being installed as a swapping TSR.", "Press <CTRL-LEFT SHIFT> to activate...",
        "To remove from memory (unload) type MORVEL -r", "C:\\>"}) {
    at = screen.find(line, at);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << screen;
  }
  EXPECT_EQ(screen.find("unable to go resident"), std::string::npos) << screen;
}

TEST_F(ExitScreen, AMorvelVisitThatPutsTheScreenBackLeavesNothing) {
  dos_test::TempFolder drive;
  dos_test::WriteHostFile(drive.path() / "COMEVENT", "14\r\n03/15/1993\r\nMon Dentist\r\n");
  Tmux tmux(90, 30);
  tmux.Start(std::string("echo ") + Mark + "; " MORVEL_BINARY_DIR "/morvel --date 1993-03-15 --drive-c " +
             drive.path().string() + "; echo EXITED $?; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("03/15/1993 Mon Dentist")) << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("EXITED 0")) << tmux.Capture();
  EXPECT_EQ(Between(tmux.Capture(), "EXITED 0"), "\n") << tmux.Capture();
}

}  // namespace
