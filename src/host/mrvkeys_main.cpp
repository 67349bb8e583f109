// mrvkeys: boots a machine with DOS and runs MRVKEYS, the hot-key set-up, on it with the rest
// of the command line.
#include <string>
#include <vector>

#include "host/dos_program.h"
#include "host/session.h"
#include "hotkeys/mrvkeys.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return host::RunSession("mrvkeys", args, [](machine::Machine& m, const host::Options& options) {
    return host::RunOnDos(m, options, "MRVKEYS", hotkeys::Image());
  });
}
