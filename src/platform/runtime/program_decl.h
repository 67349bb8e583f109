#pragma once
// A program is declared once: its name, its image and its main.
//
//   struct MorvelData { ... };                 // the program's static data
//   dos::ProgramImage Image() {
//     return rt::DeclareProgram<MorvelData, morvel::Morvel>(
//         "MORVEL", {.codeBytes = 0x4000, .stackBytes = 0x4000, .heapMinBytes = 0x1000, .heapMaxBytes =
//         0xA0000},
//         [](morvel::Morvel& m) { StartProgram(m); });
//   }
//   dos.InstallProgram("C:\\MORVEL.EXE", Image());
//
// The image's data segment is the run-time's RuntimeData at DS:0000 followed by the program's
// data struct, zeroed at load; the whole must fit in 64 KiB. Exec lays the block out as
// [PSP 100h][code][data segment][stack][heap] and gives the heap what the block has after the
// stack (at least heapMinBytes, at most heapMaxBytes).
//
// Start-up, before main: the run-time's data (where the program lies, the DOS version), the heap
// from the end of the stack to the end of the block, the console (Console::Init), and the
// vectors of SavedVectorNumbers saved. The run-time takes over two of them: INT 23h (Ctrl-C
// ends the program through Halt with exit code 255) and INT 24h (a critical error makes the
// DOS call fail and shows as run-time error 150 plus the code; see io_error.h). When main
// returns, the program ends with Halt(0).
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/dos/programs.h"
#include "platform/runtime/exit_chain.h"
#include "platform/runtime/program.h"

namespace rt {

struct ImageSizes {
  uint32_t codeBytes = 0x1000;
  uint32_t stackBytes = 0x2000;
  uint32_t heapMinBytes = 0;
  uint32_t heapMaxBytes = 0xA0000;  // as much as there is
};

constexpr uint8_t CtrlCExitCode = 255;

// The run-time's start-up for a program exec has just placed.
void StartRuntime(machine::Machine& m, const dos::LoadedProgram& loaded);

template <typename Data, typename P = Program>
dos::ProgramImage DeclareProgram(std::string_view name, ImageSizes sizes, std::function<void(P&)> main) {
  static_assert(sizeof(RuntimeData) + sizeof(Data) <= 0x10000, "a data segment holds 64 KiB");
  dos::ProgramImage image;
  image.name = std::string(name);
  image.codeBytes = sizes.codeBytes;
  image.dataBytes = uint32_t(sizeof(RuntimeData) + sizeof(Data));
  image.stackBytes = sizes.stackBytes;
  image.heapMinBytes = sizes.heapMinBytes;
  image.heapMaxBytes = sizes.heapMaxBytes;
  image.entry = [main](machine::Machine& m, const dos::LoadedProgram& loaded) {
    StartRuntime(m, loaded);
    P program(m, loaded.dataSegment);
    main(program);
    Halt(program, 0);
  };
  return image;
}

}  // namespace rt
