#pragma once
// What the kernel publishes of itself at its start, for the manager: kept in the program's data
// segment (ManagerState), since the manager finds its state there.
#include "platform/machine/far_ptr.h"

namespace resident {

using machine::FarPtr;

#pragma pack(push, 1)
struct KernelEntries {
  FarPtr kernelBlock;
  FarPtr stayResidentWhole;    // AL exit code, DX paragraphs to keep: INT 21h function 31h
  FarPtr stayResidentSwapped;  // the swapping engine's; null while it has no device
  FarPtr initialSwapOut;       // likewise
  FarPtr swapAreaStart;
};
#pragma pack(pop)

}  // namespace resident
