#pragma once
// `morvel --over-shell`: inside the PC, a small DOS program stands for the user's real shell,
// which runs on the host. It starts MORVEL resident, then idles in key polls for as long as the
// real shell lives, so that DOS and MORVEL's resident kernel see a program that waits for keys
// and the pop-up comes through the kernel's own paths; once the shell has ended, it unloads
// MORVEL and ends with the shell's status.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/guest/dos_program.h"
#include "host/guest/options.h"
#include "platform/machine/machine.h"

namespace host {

// The stand-in, as C:\OVERSHEL.EXE. Its tail is the program to start resident (in the root of
// C:, .EXE added when the name has no extension) and that program's own tail.
constexpr std::string_view StandInName = "OVERSHEL";

// What the stand-in asks of the host that runs the user's real shell.
class StandInLink {
 public:
  virtual ~StandInLink() = default;
  // MORVEL's resident start has ended; stayedResident: it stays (the real shell starts now).
  // Called from inside the guest (the machine is usable: the host may capture the screen).
  virtual void Started(machine::Machine& m, bool stayedResident) = 0;
  // Once the real shell has ended and the host lets the stand-in end: the shell's exit status
  // (0-255; DOS keeps its low byte). Asked between two key polls.
  virtual std::optional<int> ShellEnded(machine::Machine& m) = 0;
};

// The stand-in's image; `link` must outlive every run of it.
dos::ProgramImage StandInImage(StandInLink& link);

// The guest of `morvel --over-shell`: DOS, the drivers and the interpreter as RunOnDos sets them
// up, every program of `programs` on C:, and the stand-in C:\OVERSHEL.EXE run through the
// interpreter ("OVERSHEL MORVEL <morvelArgs>"). Gives the interpreter's exit code: the shell's
// status, MORVEL's exit code when it did not stay resident, or 255 when it could not be started.
int RunOverShell(machine::Machine& m, const Options& options, const std::vector<DosProgram>& programs,
                 const std::vector<std::string>& morvelArgs, StandInLink& link);

}  // namespace host
