// morvel: boots a machine and runs MORVEL on it with the rest of the command line.
#include <string>
#include <vector>

#include "host/session.h"
#include "platform/dos/dos.h"
#include "platform/drivers/drivers.h"
#include "start/start_program.h"

namespace {

int RunMorvel(machine::Machine& m, const host::Options& options) {
  dos::Dos dos(m, host::DosSettingsFor(options));
  drivers::InstallDrivers(m);
  dos.InstallProgram("C:\\MORVEL.EXE", morvel::Image());
  return dos.Run(host::DosCommandLine("MORVEL", options.programArgs));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return host::RunSession("morvel", args, RunMorvel);
}
