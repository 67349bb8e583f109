#include "host/dos_program.h"

#include "host/session.h"
#include "platform/dos/dos.h"
#include "platform/drivers/drivers.h"
#include "platform/shell/shell.h"

namespace host {

int RunOnDos(machine::Machine& m, const Options& options, const std::string& name, dos::ProgramImage image) {
  dos::Dos dos(m, DosSettingsFor(options));
  drivers::InstallDrivers(m, dos);  // after DOS: they hook its vectors and add their devices
  shell::Install(dos);
  dos.InstallProgram("C:\\" + name + ".EXE", std::move(image));
  return shell::Run(dos, DosCommandLine(name, options.programArgs));
}

}  // namespace host
