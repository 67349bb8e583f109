// morvel: boots a machine and runs MORVEL on it with the rest of the command line.
#include <string>
#include <vector>

#include "host/session.h"
#include "platform/machine/memory.h"
#include "start/check_screen.h"
#include "start/morvel.h"
#include "video/screen.h"

namespace {

// Until DOS runs programs, the check screen runs on the bare machine with its data segment and
// heap at fixed places.
constexpr uint16_t DataSegment = 0x1000;
constexpr uint16_t HeapSegment = 0x2000;
constexpr uint16_t HeapEndSegment = 0x9000;

int RunCheckScreen(machine::Machine& mach, const host::Options&) {
  mach.memory().Fill(machine::FarPtr{DataSegment, 0}.Linear(), 0x10000, 0);
  morvel::Morvel m(mach, DataSegment);
  m.console().Init();
  m.heap().Init({HeapSegment, 0}, {HeapEndSegment, 0});
  morvel::DetectVideo(m);
  morvel::CheckScreen(m);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return host::RunSession("morvel", args, RunCheckScreen);
}
