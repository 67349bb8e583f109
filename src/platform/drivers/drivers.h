#pragma once
// The resident drivers of the simulated PC, each in its block of upper memory (upper_memory.h).
//
// Boot order: BIOS, then DOS, then InstallDrivers, as CONFIG.SYS and AUTOEXEC.BAT would load
// them; the network shell hooks INT 21h and the XMS driver INT 2Fh, each chaining to the
// handler DOS put there, and the expanded memory manager adds its device EMMXXXX0 to DOS's.
#include <cstdint>

#include "platform/dos/dos.h"
#include "platform/drivers/upper_memory.h"
#include "platform/machine/machine.h"

namespace drivers {

// What the machine's settings ask for: the mouse driver (without one, the INT 33h vector is
// 0000:0000, as on a PC with no driver loaded), the network shell, the XMS driver and the
// expanded memory manager (without it INT 67h stays at the BIOS's IRET and there is no
// EMMXXXX0).
void InstallDrivers(machine::Machine& m, dos::Dos& dos);

}  // namespace drivers
