// mrvkeys: boots a machine with DOS and runs MRVKEYS, the hot-key set-up, on it with the rest
// of the command line.
#include <string>
#include <vector>

#include "host/guest/dos_program.h"
#include "host/programs_main.h"
#include "host/session.h"

namespace {

int RunMrvkeys(machine::Machine& m, const host::Options& options) {
  return host::RunOnDos(m, options, "MRVKEYS", entry::DosPrograms());
}

constexpr const char* OwnArguments =
    "MRVKEYS takes no arguments of its own: it asks for the hot-key sequence and writes\n"
    "MRVHOTK.CFG in drive C:'s root, where MORVEL reads it when it goes resident.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return host::RunSession({"mrvkeys", OwnArguments, RunMrvkeys}, args);
}
