#pragma once
// tmux's window with morvel over bash (--norc, prompt "SH$ ") on a drive holding one event
// today, 03/15/1993: what the over-shell tests start from.
#include <string>

#include "platform/dos/dos_fixture.h"
#include "support/tmux.h"

namespace testing_support {

constexpr const char* OverShellPrompt = "SH$";  // PS1 is "SH$ "; tmux's capture drops the blank

struct OverShellSession {
  // extra: more of morvel's command line; env: set before it ("NAME=value ...").
  explicit OverShellSession(const std::string& extra = "", const std::string& env = "") : tmux(90, 30) {
    dos_test::WriteHostFile(drive.path() / "COMEVENT", "14 \r\n03/15/1993\r\nMon Dentist\r\n");
    tmux.Start(env + (env.empty() ? "" : " ") + "PS1='" + OverShellPrompt +
               " ' " MORVEL_BINARY_DIR "/morvel --over-shell --shell-command " +
               "'bash --norc --noprofile' --date 1993-03-15 --drive-c " + drive.path().string() + " " +
               extra + "; echo EXITED $?; sleep 30");
  }
  // A line typed at the shell.
  void Type(const std::string& line) {
    tmux.Send("-l '" + line + "'");
    tmux.Send("Enter");
  }
  dos_test::TempFolder drive;
  Tmux tmux;
};

}  // namespace testing_support
