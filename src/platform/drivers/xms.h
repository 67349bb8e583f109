#pragma once
// The extended memory driver: XMS 2.0. It hooks INT 2Fh and answers the multiplex number 43h:
//
//   4300h installation check: AL = 80h
//   4310h the control function: ES:BX = its far entry (a routine's stub, in the driver's block)
//
// and passes every other INT 2Fh call on to the handler it found at load time (DOS's).
//
// The control function is far-called with the function in AH. It answers AX = 0001h for
// success, or 0000h with the error in BL (XmsError); other registers change only where a
// function answers in them.
//
//   00h version: AX = 0200h, BX = the driver's revision, DX = 0 (there is no high memory area)
//   08h query free memory: AX = the largest free block, DX = all free memory, in KB, BL = 0;
//       with nothing free AX = DX = 0 and BL = A0h
//   09h allocate DX KB (0 is allowed) for a new handle, in DX
//   0Ah free the handle DX (not while it is locked)
//   0Bh move: the 16-byte XmsMoveRecord at DS:SI
//   0Ch lock the handle DX: DX:BX = the block's linear address; 0Dh unlock it
//   0Eh handle information: BH = lock count, BL = free handles, DX = the block's size in KB
//   any other: not implemented (80h) — the high memory area, the A20 line, reallocation and
//   upper memory blocks are not offered
//
// A move's length must be even (A7h). Handle 0 stands for conventional memory: its offset is a
// segment:offset far pointer (offset in the low word), and the range must lie below 1 MiB. A
// handle's offset counts from the start of its block and may be odd; the range must lie inside
// the block. Source and destination in the same memory (both conventional, or the same handle)
// may overlap only when the source starts below the destination (A8h otherwise); such a move
// copies as if through a buffer. The errors are tried in this order: the length's parity, the
// source handle, its offset, the destination handle, its offset, a range past the end (A7h),
// the overlap.
//
// Blocks are contiguous ranges of whole kilobytes of the driver's memory, given first-fit, so a
// freed block between two others leaves a hole: the largest free block can be smaller than all
// free memory. A lock reports the block's address as if extended memory began at 1 MiB.
//
// Present when the machine's xmsKb is not 0, with that many KB.
#include <cstddef>
#include <cstdint>

#include "platform/drivers/upper_memory.h"
#include "platform/machine/machine.h"

namespace drivers {

constexpr uint8_t MultiplexVector = 0x2F;
constexpr uint8_t XmsMultiplexId = 0x43;   // INT 2Fh's AH
constexpr uint8_t XmsInstallCheck = 0x00;  // AL
constexpr uint8_t XmsGetEntry = 0x10;      // AL
constexpr uint8_t XmsInstalled = 0x80;     // AL after the installation check
constexpr uint16_t XmsVersion = 0x0200;    // 2.00, in BCD
constexpr uint16_t XmsRevision = 0x0100;
constexpr uint16_t XmsHandles = 32;
constexpr uint16_t XmsMaxKb = 0xFFFF;          // sizes are 16-bit counts of KB
constexpr uint32_t XmsBaseAddress = 0x100000;  // where a locked block's address counts from
constexpr uint16_t XmsSuccess = 0x0001;
constexpr uint16_t XmsFailure = 0x0000;

enum class XmsFunction : uint8_t {
  GetVersion = 0x00,
  QueryFree = 0x08,
  Allocate = 0x09,
  Free = 0x0A,
  Move = 0x0B,
  Lock = 0x0C,
  Unlock = 0x0D,
  HandleInfo = 0x0E,
};

enum class XmsError : uint8_t {
  None = 0x00,
  NotImplemented = 0x80,
  AllAllocated = 0xA0,
  NoHandles = 0xA1,
  InvalidHandle = 0xA2,
  InvalidSourceHandle = 0xA3,
  InvalidSourceOffset = 0xA4,
  InvalidDestinationHandle = 0xA5,
  InvalidDestinationOffset = 0xA6,
  InvalidLength = 0xA7,
  InvalidOverlap = 0xA8,
  NotLocked = 0xAA,
  Locked = 0xAB,
  LockCountOverflow = 0xAC,
};

#pragma pack(push, 1)
// The parameter block of function 0Bh.
struct XmsMoveRecord {
  uint32_t length;             // 00h: bytes, even
  uint16_t sourceHandle;       // 04h: 0 = conventional memory
  uint32_t sourceOffset;       // 06h: or a segment:offset when the handle is 0
  uint16_t destinationHandle;  // 0Ah
  uint32_t destinationOffset;  // 0Ch
};
static_assert(offsetof(XmsMoveRecord, sourceHandle) == 0x04);
static_assert(offsetof(XmsMoveRecord, sourceOffset) == 0x06);
static_assert(offsetof(XmsMoveRecord, destinationHandle) == 0x0A);
static_assert(offsetof(XmsMoveRecord, destinationOffset) == 0x0C);
static_assert(sizeof(XmsMoveRecord) == 16);

// A handle's block: handle n is handles[n - 1].
struct XmsHandle {
  uint8_t inUse;
  uint8_t lockCount;
  uint16_t startKb;  // in the driver's memory
  uint16_t sizeKb;
};
static_assert(sizeof(XmsHandle) == 6);

// The driver's block, at XmsSegment:0000.
struct XmsBlock {
  uint8_t hook[EntryBytes];     // 00h: the INT 2Fh hook's stub
  uint8_t control[EntryBytes];  // 10h: the control function's stub
  machine::FarPtr nextInt2F;    // 20h: the handler every other multiplex call goes on to
  char signature[4];            // 24h: "XMS2" once the driver is loaded
  uint8_t reserved28[8];
  XmsHandle handles[XmsHandles];  // 30h
};
#pragma pack(pop)
static_assert(offsetof(XmsBlock, control) == 0x10);
static_assert(offsetof(XmsBlock, nextInt2F) == 0x20);
static_assert(offsetof(XmsBlock, signature) == 0x24);
static_assert(offsetof(XmsBlock, handles) == 0x30);
static_assert(sizeof(XmsBlock) == 0xF0);

constexpr machine::FarPtr XmsHookEntry{XmsSegment, 0x0000};
constexpr machine::FarPtr XmsControlEntry{XmsSegment, 0x0010};

XmsBlock& XmsState(machine::Memory& mem);
const XmsBlock& XmsState(const machine::Memory& mem);
bool XmsLoaded(const machine::Memory& mem);

// Loads the driver when the machine has extended memory: all of it free, INT 2Fh hooked over
// whatever handler is there. Loading it a second time changes nothing.
void InstallXmsDriver(machine::Machine& m);

}  // namespace drivers
