#pragma once
// The resident drivers of the simulated PC, loaded high: each keeps its entry and its state in
// its own block of upper memory at a fixed segment, outside the memory control block chain, so
// it takes nothing from conventional memory and MEM does not list it.
//
//   C800:0000  the mouse driver (mouse.h): INT 33h entry, cursor level, event handler and mask
//   C820:0000  the NetWare shell (network_shell.h): INT 21h hook, log-in state
//
// Each block begins with room for its routine's code stub (EntryBytes); the state follows in a
// fixed-layout guest structure. No host pointer is kept there: a routine reads and writes only
// its block, so whatever changes the block (a test, a swap of memory) is what the driver sees.
//
// Boot order: BIOS, then DOS, then InstallDrivers, as CONFIG.SYS and AUTOEXEC.BAT would load
// them; the network shell hooks INT 21h and chains to the handler DOS put there.
#include <cstdint>

#include "platform/machine/machine.h"

namespace drivers {

constexpr uint16_t MouseSegment = 0xC800;
constexpr uint16_t NetworkShellSegment = 0xC820;
constexpr uint16_t EntryBytes = 0x10;  // room for a routine's stub at the start of each block

// What the machine's settings ask for: the mouse driver (without one, the INT 33h vector is
// 0000:0000, as on a PC with no driver loaded) and the network shell.
void InstallDrivers(machine::Machine& m);

}  // namespace drivers
