#pragma once
#include <string>
#include <vector>

#include "host/guest/options.h"
#include "platform/dos/dos.h"
#include "platform/dos/programs.h"
#include "platform/machine/machine.h"

namespace host {

// A program on a session's drive C:, as C:\<name>.EXE.
struct DosProgram {
  std::string name;  // "MORVEL"
  dos::ProgramImage image;
};

// DOS for a session: drive C: and the date the options name (the host's local date by default).
dos::Settings DosSettingsFor(const Options& options);
// The DOS command line of a program and its arguments.
std::string DosCommandLine(const std::string& program, const std::vector<std::string>& args);

// The guest side of an entry point, where the host puts DOS and the command interpreter
// together: DOS on the session's machine (drive C: and the date from the options), the drivers,
// the interpreter as C:\COMMAND.COM, every program of `programs` on drive C: (so that each can
// be run at the prompt once a program stays resident), and then `commandLine` run at the
// interpreter. Gives the interpreter's exit code.
int RunCommandOnDos(machine::Machine& m, const Options& options, const std::vector<DosProgram>& programs,
                    const std::string& commandLine);

// RunCommandOnDos with `name`, one of the programs, and the options' program arguments as the
// command line.
int RunOnDos(machine::Machine& m, const Options& options, const std::string& name,
             const std::vector<DosProgram>& programs);

}  // namespace host
