#pragma once
#include <cstdint>

#include "platform/machine/far_ptr.h"
#include "platform/runtime/heap_state.h"
#include "platform/runtime/strings.h"
#include "resident/kernel/kernel_entries.h"

namespace resident {

using machine::FarPtr;

#pragma pack(push, 1)
// The TSR manager's part of the program's data segment (all 0 at load). Its other state is in
// the KernelBlock, reached through the pointer the kernel publishes here.
struct ManagerState {
  uint8_t ManagerActive;
  uint8_t Resident;
  uint8_t SwapMode;
  uint8_t TimerPatchPending;
  uint8_t hooksInstalled;
  uint8_t overlayCaptured;
  uint8_t XmsAllowed;
  KernelEntries kernel;
  FarPtr remoteUnloadProc;  // the manager's routines, made with the hooks
  FarPtr terminationStep;
  FarPtr xmsEntry;        // the extended-memory driver's far entry; null: none
  char emsDeviceName[9];  // the expanded-memory device's name, zero-terminated, for its open
  rt::Str<255> swapFile1;
  rt::Str<255> swapFile2;
  // What a termination inside a pop-up that leaves the copy resident puts back of the
  // run-time: the exit chain and the heap as they stood when pop-ups became possible.
  uint8_t resumeStateRecorded;
  FarPtr exitChainHead;
  uint8_t heapRecorded;  // the heap had no free list then, so its four pointers are all of it
  rt::HeapState heap;
};
#pragma pack(pop)

}  // namespace resident
