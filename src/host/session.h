#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/options.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace host {

// What an entry point runs once its machine is up: the guest side of the run, returning the
// program's exit code. It may also end by a MachineStop.
using GuestRun = std::function<int(machine::Machine&, const Options&)>;

// An entry point's whole run: the host options, a machine with its BIOS, a terminal or a key
// script, the guest, and the process's exit status (the program's exit code; 3 when the key
// script ran out; 2 for a usage error; 70 when the machine faulted).
int RunSession(const std::string& programName, const std::vector<std::string>& args, const GuestRun& guest);

// DOS for a session: drive C: and the date the options name (the host's local date by default).
dos::Settings DosSettingsFor(const Options& options);
// The DOS command line of a program and its arguments.
std::string DosCommandLine(const std::string& program, const std::vector<std::string>& args);

constexpr int UsageErrorStatus = 2;
constexpr int FaultStatus = 70;

}  // namespace host
