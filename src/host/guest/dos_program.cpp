#include "host/guest/dos_program.h"

#include <ctime>

#include "platform/dos/dos.h"
#include "platform/drivers/drivers.h"
#include "platform/shell/shell.h"

namespace host {

dos::Settings DosSettingsFor(const Options& options) {
  dos::Settings settings;
  settings.driveC = options.driveC;
  if (options.date) {
    settings.date = {options.date->year, options.date->month, options.date->day};
  } else {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    settings.date = {uint16_t(local.tm_year + 1900), uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday)};
  }
  settings.streams = options.streams;
  settings.environment = options.environment;
  return settings;
}

std::string DosCommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::string line = program;
  for (const std::string& arg : args) line += " " + arg;
  return line;
}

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
