#pragma once
// The resident drivers of the simulated PC, loaded high: each keeps its entry and its state in
// its own block of upper memory at a fixed segment, outside the memory control block chain, so
// it takes nothing from conventional memory and MEM does not list it.
//
//   C800:0000  the mouse driver (mouse.h): INT 33h entry, cursor level, event handler and mask
//   C820:0000  the NetWare shell (network_shell.h): INT 21h hook, log-in state
//   C840:0000  the XMS driver (xms.h): INT 2Fh hook, control function, handle table
//   C880:0000  the expanded memory manager (ems.h): INT 67h entry, handles, page owners, the
//              frame's mapping and the saved maps (about 7.5 KB, up to CA54:0000)
//   E000:0000  the EMS page frame: 64 KB, four physical pages of 16 KB
//
// Each block begins with room for its routines' code stubs (EntryBytes each); the state follows
// in a fixed-layout guest structure. No host pointer is kept there: a routine reads and writes
// only its block, so whatever changes the block (a test, a swap of memory) is what the driver
// sees. The bytes of expanded and extended memory themselves are not in the PC's address space
// (no program can address them but through their driver): each memory manager keeps them in
// host memory of its own, which lives as long as the machine.
//
// Boot order: BIOS, then DOS, then InstallDrivers, as CONFIG.SYS and AUTOEXEC.BAT would load
// them; the network shell hooks INT 21h and the XMS driver INT 2Fh, each chaining to the
// handler DOS put there, and the expanded memory manager adds its device EMMXXXX0 to DOS's.
#include <cstdint>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace drivers {

constexpr uint16_t MouseSegment = 0xC800;
constexpr uint16_t NetworkShellSegment = 0xC820;
constexpr uint16_t XmsSegment = 0xC840;
constexpr uint16_t EmsSegment = 0xC880;
constexpr uint16_t EmsFrameSegment = 0xE000;
constexpr uint16_t EntryBytes = 0x10;  // room for a routine's stub at the start of each block

// What the machine's settings ask for: the mouse driver (without one, the INT 33h vector is
// 0000:0000, as on a PC with no driver loaded), the network shell, the XMS driver and the
// expanded memory manager (without it INT 67h stays at the BIOS's IRET and there is no
// EMMXXXX0).
void InstallDrivers(machine::Machine& m, dos::Dos& dos);

}  // namespace drivers
