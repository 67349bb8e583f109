// mrvkeys: boots a machine with DOS and runs MRVKEYS, the hot-key set-up, on it with the rest
// of the command line.
#include <string>
#include <vector>

#include "host/session.h"
#include "hotkeys/mrvkeys.h"
#include "platform/dos/dos.h"
#include "platform/drivers/drivers.h"

namespace {

int RunMrvkeys(machine::Machine& m, const host::Options& options) {
  dos::Dos dos(m, host::DosSettingsFor(options));
  drivers::InstallDrivers(m);
  dos.InstallProgram("C:\\MRVKEYS.EXE", hotkeys::Image());
  return dos.Run(host::DosCommandLine("MRVKEYS", options.programArgs));
}

constexpr const char* OwnArguments =
    "MRVKEYS takes no arguments of its own: it asks for the hot-key sequence and writes\n"
    "MRVHOTK.CFG in drive C:'s root, where MORVEL reads it when it goes resident.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return host::RunSession({"mrvkeys", OwnArguments, RunMrvkeys}, args);
}
