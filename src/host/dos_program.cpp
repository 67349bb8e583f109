#include "host/dos_program.h"

#include "host/session.h"
#include "platform/dos/dos.h"
#include "platform/drivers/drivers.h"
#include "platform/shell/shell.h"

namespace host {

int RunCommandOnDos(machine::Machine& m, const Options& options, const std::vector<DosProgram>& programs,
                    const std::string& commandLine) {
  dos::Dos dos(m, DosSettingsFor(options));
  drivers::InstallDrivers(m, dos);  // after DOS: they hook its vectors and add their devices
  shell::Install(dos);
  for (const DosProgram& program : programs)
    dos.InstallProgram("C:\\" + program.name + ".EXE", program.image);
  return shell::Run(dos, commandLine);
}

int RunOnDos(machine::Machine& m, const Options& options, const std::string& name,
             const std::vector<DosProgram>& programs) {
  return RunCommandOnDos(m, options, programs, DosCommandLine(name, options.programArgs));
}

}  // namespace host
