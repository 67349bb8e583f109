// mrvconv: boots a machine and runs MRVCONV, the archive converter, on it with the rest of the
// command line.
#include <string>
#include <vector>

#include "convert/mrvconv.h"
#include "host/dos_program.h"
#include "host/session.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return host::RunSession("mrvconv", args, [](machine::Machine& m, const host::Options& options) {
    return host::RunOnDos(m, options, "MRVCONV", convert::Image());
  });
}
