#include "start/start_program.h"

#include <string>

#include "datasegment/morvel.h"
#include "listview/printer.h"
#include "mainscreen/reminder_screen.h"
#include "platform/runtime/params.h"
#include "platform/runtime/program_decl.h"
#include "resident/kernel/kernel.h"
#include "resident/manager/swap_setup.h"
#include "resident/manager/tsr_manager.h"
#include "start/resident_start.h"
#include "video/screen.h"

namespace morvel {

namespace {
constexpr int ResidencyTestLength = 10;
constexpr std::string_view ResidencyOptions[] = {"-c", "-s", "-r"};

bool ResidentStartAsked(Morvel& m) {
  for (int i = 1; i <= rt::ParamCount(m); ++i) {
    std::string head = rt::Copy(rt::ParamStr(m, i), 1, ResidencyTestLength);
    for (std::string_view option : ResidencyOptions) {
      if (rt::Pos(option, head) != 0) return true;
    }
  }
  return false;
}

// The start-ups, in their order, before the main procedure. The console and the rest of the
// run-time are started by the run-time itself. The resident kernel's hooks are in place from
// here on, inert until pop-ups are enabled; the manager's exit procedure takes them out again
// when the program ends without staying resident.
void StartUp(Morvel& m) {
  OpenPrinter(m);
  DetectVideo(m);
  resident::DetectXms(m);
  resident::ManagerStart(m);
  resident::KernelStart(m, m.data().manager.kernel);
  resident::InstallManager(m);
}
}  // namespace

void StartProgram(Morvel& m) {
  if (!ResidentStartAsked(m)) {
    ReminderScreen(m);
    return;
  }
  ResidentStart(m);
}

dos::ProgramImage Image() {
  return rt::DeclareProgram<MorvelData, Morvel>(
      "MORVEL", {.codeBytes = 0x8000, .stackBytes = 0x4000, .heapMinBytes = 0x4000, .heapMaxBytes = 0xA0000},
      [](Morvel& m) {
        StartUp(m);
        StartProgram(m);
      });
}

}  // namespace morvel
