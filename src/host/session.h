#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/guest/options.h"
#include "host/guest/shell_stand_in.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace host {

// What an entry point runs once its machine is up: the guest side of the run, returning the
// program's exit code. It may also end by a MachineStop.
using GuestRun = std::function<int(machine::Machine&, const Options&)>;

// The guest of a run over the user's own shell: the stand-in asks `link` for the shell.
using OverShellRun = std::function<int(machine::Machine&, const Options&, StandInLink& link)>;

// An entry point: its name, what --help says of the program's own arguments, and its guest;
// the program that can stay resident has a guest for --over-shell too. A program that reads no
// keys needs no terminal: it runs without one (from a script, a pipe, cron), and what it left
// on the PC's screen is printed at the end as after a run in the terminal.
struct EntryPoint {
  std::string name;          // "morvel"
  std::string ownArguments;  // a paragraph of --help, ended by a line feed
  GuestRun guest;
  OverShellRun overShell = nullptr;
  bool readsKeys = true;
  // The guest of a command option (Options::command): MRVCMD run with the command's line
  // (CommandLineOf). None: the entry point takes no command options.
  GuestRun command = nullptr;
};

// The program that runs the commands, as C:\<name>.EXE, and its command line for the options:
// the command's word and words, then the program arguments.
constexpr const char* CommandProgram = "MRVCMD";
std::string CommandLineOf(const Options& options);

// A command's run needs no terminal and takes none: its handles 0, 1 and 2 are the process's
// standard streams (handle 0 the command's input file, when it names one), /dev/tty is the
// device TTY when there is one, and NO_COLOR passes into DOS's environment. The process ends
// with the program's exit code; nothing of the PC's screen is printed.
//
// An entry point's whole run: the host options, a machine with its BIOS, a terminal or a key
// script, the guest, and the process's exit status (the program's exit code, or one of the
// statuses below). In a terminal, what the program left on the PC's screen is printed once the
// terminal is given back; so it is after a program that reads no keys, which takes no terminal.
int RunSession(const EntryPoint& entry, const std::vector<std::string>& args);

// The --help text.
std::string HelpText(const EntryPoint& entry);

constexpr int UsageErrorStatus = 2;
constexpr int FaultStatus = 70;
// --notify found no session bus or no notification server to send its notification to.
constexpr int NotifyFailedStatus = 69;

}  // namespace host
