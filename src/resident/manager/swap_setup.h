#pragma once
// The swapping engine's set-up, for the program and the manager.
//
// DetectXms asks the multiplex interrupt for an extended-memory driver at program start. At a
// swapping install SetUpSwapping chooses the store (expanded memory first, extended memory
// when that is allowed and expanded memory is missing or too small, the two swap files when
// neither can be had), each store's own set-up (ems_setup.cpp, xms_setup.cpp, disk_setup.cpp)
// takes it, the kernel's InitialSwapOut copies the SwapArea there, and the manager then keeps
// only the PSP, the start-up stub and the kernel (StayResidentSwapped). The kernel's own part,
// the exchanges around each pop-up, is in resident/kernel/swap_store.h.
#include <cstdint>
#include <string_view>

#include "resident/kernel/kernel.h"

namespace morvel {
class Morvel;
}

namespace resident {

using morvel::Morvel;

void DetectXms(Morvel& m);
void AllowXms(Morvel& m, bool allowed);
bool CanSwapToEms(Morvel& m, uint16_t paragraphs);
bool CanSwapToXms(Morvel& m, uint16_t paragraphs);
// False: no device usable, nothing changed. The swap files are usable only where the drive has
// room for both at once, in whole clusters, and where swap file 2, written once after the first
// copy, fits beside swap file 1 (else the copy goes again). A device chosen whose first copy
// fails ends the program with exit code 1 and does not return.
bool SetUpSwapping(Morvel& m, FarPtr keptEnd, std::string_view swapFile1, std::string_view swapFile2);

}  // namespace resident
