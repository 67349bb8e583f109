#pragma once
#include <string>

#include "host/options.h"
#include "platform/dos/programs.h"
#include "platform/machine/machine.h"

namespace host {

// The guest side of an entry point, where the host puts DOS and the command interpreter
// together: DOS on the session's machine (drive C: and the date from the options), the
// interpreter as C:\COMMAND.COM, the program as C:\<name>.EXE, and then the program's name and
// the options' program arguments run as a command line at the interpreter. Gives the
// interpreter's exit code.
int RunOnDos(machine::Machine& m, const Options& options, const std::string& name, dos::ProgramImage image);

}  // namespace host
