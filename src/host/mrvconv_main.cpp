// mrvconv: boots a machine and runs MRVCONV, the archive converter, on it with the rest of the
// command line.
#include <string>
#include <vector>

#include "host/guest/dos_program.h"
#include "host/programs_main.h"
#include "host/session.h"

namespace {

int RunMrvconv(machine::Machine& m, const host::Options& options) {
  return host::RunOnDos(m, options, "MRVCONV", entry::DosPrograms());
}

constexpr const char* OwnArguments =
    "MRVCONV takes no arguments of its own: it converts MRVARC.EVT in drive C:'s root\n"
    "from the old one-line layout, keeping the original as MRVARC.OLD. It leaves an archive\n"
    "that already has the current layout, or is read-only, as it is (exit status 1). It reads\n"
    "no keys and needs no terminal: its report is printed on standard output.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return host::RunSession(
      {.name = "mrvconv", .ownArguments = OwnArguments, .guest = RunMrvconv, .readsKeys = false}, args);
}
