#pragma once
#include <cstdint>

#include "platform/machine/far_ptr.h"
#include "platform/runtime/interrupts.h"

namespace rt {

constexpr int NameBytes = 80;  // a DOS file name of up to 79 characters and its zero

// The vectors the run-time takes over at start: the processor's and the break, critical-error
// and floating-point ones. They are put back when the program ends.
constexpr auto SavedVectorNumbers =
    VectorList(std::array{DivideErrorInt, NmiInt, CtrlBreakInt, CtrlCInt, CriticalErrorInt}, EmulatorInts,
               std::array{OverlayInt, CoprocessorInt});
constexpr int SavedVectorCount = int(SavedVectorNumbers.size());
constexpr int MaxAddedExitProcs = 16;

#pragma pack(push, 1)
// Where exec put the program, and what of its code area has been handed out.
struct ProcessState {
  uint16_t psp;
  uint16_t codeSegment;
  uint32_t codeBytes;
  uint32_t codeUsed;  // from the start of the code area: routines and reserved bytes
  uint16_t stackSegment;
  uint16_t stackTop;
  uint16_t heapSegment;
  uint16_t blockEnd;
  uint16_t environment;
  uint8_t dosMajor;
  uint8_t dosMinor;
};
static_assert(sizeof(ProcessState) == 24);

// The exit chain: one far pointer, as the procedures that join it expect; each one keeps the
// pointer it replaced and puts it back when it runs.
struct ExitState {
  machine::FarPtr exitProc;
  uint8_t exitCode;
  uint8_t halting;
  uint16_t errorCode;         // a run-time error to report at the end; 0 none
  char errorFile[NameBytes];  // the file it happened on
  uint8_t addedCount;
  machine::FarPtr added[MaxAddedExitProcs];  // the pointer each AddExitProc replaced
};

// Input and output: the error left pending by an untested operation, and the critical error
// the run-time's INT 24h handler saw during the last DOS call.
struct IoState {
  uint16_t pending;
  char pendingFile[NameBytes];
  uint8_t criticalCode;     // 1 + the driver's error code; 0 none
  char scratch[NameBytes];  // a second name for a DOS call (a rename's new name)
};

struct VectorState {
  machine::FarPtr saved[SavedVectorCount];
};
#pragma pack(pop)

}  // namespace rt
