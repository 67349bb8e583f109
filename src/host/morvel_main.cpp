// morvel: boots a machine and runs MORVEL on it with the rest of the command line.
#include <string>
#include <string_view>
#include <vector>

#include "host/guest/dos_program.h"
#include "host/guest/shell_stand_in.h"
#include "host/programs_main.h"
#include "host/session.h"

namespace {

int RunMorvel(machine::Machine& m, const host::Options& options) {
  return host::RunOnDos(m, options, "MORVEL", entry::DosPrograms());
}

// Over the user's shell MORVEL is installed resident: swapped out with -s, conventional (-c)
// otherwise, as MORVEL reads its options (a word with -c or -s in its first 10 characters).
std::vector<std::string> ResidentArguments(std::vector<std::string> args) {
  auto asks = [&](std::string_view option) {
    for (const std::string& arg : args) {
      if (arg.substr(0, 10).find(option) != std::string::npos) return true;
    }
    return false;
  };
  if (!asks("-c") && !asks("-s")) args.push_back("-c");
  return args;
}

int RunCommand(machine::Machine& m, const host::Options& options) {
  return host::RunCommandOnDos(m, options, entry::DosPrograms(), host::CommandLineOf(options));
}

int RunMorvelOverShell(machine::Machine& m, const host::Options& options, host::StandInLink& link) {
  return host::RunOverShell(m, options, entry::DosPrograms(), ResidentArguments(options.programArgs), link);
}

// What the main screen and the program start read of the command line (reminder_screen.cpp,
// start_program.cpp).
constexpr const char* OwnArguments =
    "MORVEL's own arguments (up to 5; with more, all but -c, -s and -r are ignored):\n"
    "  FILE      the event file, default c:\\comevent. A DOS name: 8.3 and upper case, so\n"
    "            birthdays.events is BIRTHDAY.EVE. A word that holds a \"-\" is an option,\n"
    "            never a file name: my-events is not one.\n"
    "  -u        dates day-first (dd/mm/yyyy), in the file as on the screen; a file of\n"
    "            month-first dates then lists nothing\n"
    "  -m        monochrome colours\n"
    "  -0        the coming events start today (default: two days back)\n"
    "  -1        the coming events start yesterday\n"
    "  -c        install MORVEL resident: its hot key brings the main screen up\n"
    "  -s        the same, swapped out to EMS, XMS or disk while it waits\n"
    "  -r        unload the resident copy\n"
    "-u and -m are read by their second letter in either case (-U, -Mono). A word with -c,\n"
    "-s or -r in its first 10 characters asks for a resident start (my-calendar does).\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return host::RunSession({"morvel", OwnArguments, RunMorvel, RunMorvelOverShell, true, RunCommand}, args);
}
