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
#include <cstdint>

namespace drivers {

constexpr uint16_t MouseSegment = 0xC800;
constexpr uint16_t NetworkShellSegment = 0xC820;
constexpr uint16_t XmsSegment = 0xC840;
constexpr uint16_t EmsSegment = 0xC880;
constexpr uint16_t EmsFrameSegment = 0xE000;
constexpr uint16_t EntryBytes = 0x10;  // room for a routine's stub at the start of each block

}  // namespace drivers
