#pragma once
// The swapping engine's entries for the program and the manager.
//
// DetectXms asks the multiplex interrupt for an extended-memory driver as the engine will use
// it. The engine itself (the device choice, the exchanges around each pop-up) is not built
// yet: CanSwapToEms, CanSwapToXms and SetUpSwapping find no usable device, so a swapping start
// does not go resident, and the kernel never runs in swap mode (SwapActive stays 0).
#include <cstdint>
#include <string_view>

#include "resident/kernel.h"

namespace morvel {
class Morvel;
}

namespace tsr {

using morvel::Morvel;

void DetectXms(Morvel& m);
void AllowXms(Morvel& m, bool allowed);
bool CanSwapToEms(Morvel& m, uint16_t paragraphs);
bool CanSwapToXms(Morvel& m, uint16_t paragraphs);
// False: no device usable, nothing changed.
bool SetUpSwapping(Morvel& m, FarPtr keptEnd, std::string_view swapFile1, std::string_view swapFile2);

}  // namespace tsr
