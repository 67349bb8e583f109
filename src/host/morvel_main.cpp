// morvel: boots a machine and runs MORVEL on it with the rest of the command line.
#include <string>
#include <vector>

#include "host/dos_program.h"
#include "host/session.h"
#include "start/start_program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return host::RunSession("morvel", args, [](machine::Machine& m, const host::Options& options) {
    return host::RunOnDos(m, options, "MORVEL", morvel::Image());
  });
}
