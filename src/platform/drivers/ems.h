#pragma once
// The expanded memory manager: EMS 4.0 through INT 67h, with the functions resident programs
// rely on. AH is the function; the status comes back in AH (00h success, else EmsStatus) and
// only the registers a function answers in change.
//
//   40h status: AH only
//   41h page frame: BX = the frame's segment (E000h)
//   42h page counts: BX = unallocated pages, DX = all pages
//   43h allocate: BX pages (not 0) for a new handle, in DX
//   44h map: logical page BX of handle DX into physical page AL (0-3); BX = FFFFh unmaps it
//   45h release the handle DX and its pages
//   46h version: AL = 40h
//   47h save the frame's mapping for the handle DX; 48h restore it (and forget it)
//
// There is no paging hardware: the frame is ordinary memory, and mapping copies. Mapping a page
// into a physical page first writes the frame's 16 KB back to the logical page that was there,
// then copies the new page in; so a program that writes the frame, maps another page and maps
// back finds its bytes again. While a page is mapped the frame holds its true bytes. A logical
// page is mapped into one physical page at a time: mapping it into a second one moves it there
// (the first is written back and left unmapped). An unmapped physical page keeps whatever bytes
// were in it; they belong to no page. Releasing a handle unmaps its pages without writing them
// back. A page's bytes are what its last owner left (zero at power-on).
//
// Handle 0 is the operating system's: always there, with no pages; releasing it leaves it so.
// A handle's saved map must be restored before the handle can be released (86h), and a second
// save before the restore is refused (8Dh). Restoring a map whose handle or page has gone since
// leaves that physical page unmapped (a number given to a new handle since is that handle's). A block whose
// state makes no sense (a page the handle table promises but no page is owned as) answers 80h.
//
// Present when the machine's emsKb is not 0: whole 16 KB pages of it, at most 32 MB. The device
// EMMXXXX0 is then in DOS's device chain, and the block begins with a device header whose name,
// at offset 0Ah of the INT 67h vector's segment, is EMMXXXX0 as well, for programs that look
// there instead of opening the device.
#include <cstddef>
#include <cstdint>

#include "platform/dos/dos.h"
#include "platform/dos/dos_data.h"
#include "platform/drivers/upper_memory.h"
#include "platform/machine/machine.h"

namespace drivers {

constexpr uint8_t EmsVector = 0x67;
constexpr uint32_t EmsPageBytes = 16 * 1024;
constexpr uint16_t EmsPageKb = 16;
constexpr uint8_t EmsPhysicalPages = 4;  // the frame's 64 KB
constexpr uint16_t EmsHandles = 64;      // handle 0 is the operating system's
constexpr uint16_t EmsMaxPages = 2048;   // 32 MB, the most EMS 4.0 addresses
constexpr uint16_t EmsMaxKb = EmsMaxPages * EmsPageKb;
constexpr uint8_t EmsVersion = 0x40;      // 4.0, in BCD
constexpr uint16_t EmsUnmap = 0xFFFF;     // function 44h's logical page that unmaps
constexpr uint16_t EmsNoHandle = 0xFFFF;  // a physical page with nothing mapped
constexpr uint8_t EmsFreePage = 0xFF;     // the owner of a page no handle has
inline constexpr char EmsDeviceName[] = "EMMXXXX0";

enum class EmsFunction : uint8_t {
  GetStatus = 0x40,
  GetPageFrame = 0x41,
  GetPageCounts = 0x42,
  AllocatePages = 0x43,
  MapPage = 0x44,
  ReleaseHandle = 0x45,
  GetVersion = 0x46,
  SavePageMap = 0x47,
  RestorePageMap = 0x48,
};

enum class EmsStatus : uint8_t {
  Ok = 0x00,
  InternalError = 0x80,
  InvalidHandle = 0x83,
  UndefinedFunction = 0x84,
  NoMoreHandles = 0x85,
  MapStillSaved = 0x86,  // release of a handle whose saved map was not restored
  MorePagesThanExist = 0x87,
  MorePagesThanFree = 0x88,
  ZeroPages = 0x89,
  LogicalPageOutOfRange = 0x8A,
  PhysicalPageOutOfRange = 0x8B,
  MapAlreadySaved = 0x8D,
  NoSavedMap = 0x8E,
};

#pragma pack(push, 1)
// What one physical page of the frame holds.
struct EmsMapping {
  uint16_t handle;  // EmsNoHandle: nothing
  uint16_t logicalPage;
  bool operator==(const EmsMapping&) const = default;
};
static_assert(sizeof(EmsMapping) == 4);

struct EmsHandle {
  uint8_t inUse;
  uint8_t mapSaved;  // savedMap holds a map of function 47h
  uint16_t pages;    // logical pages 0 .. pages-1
  EmsMapping savedMap[EmsPhysicalPages];
};
static_assert(sizeof(EmsHandle) == 20);

// Who owns one 16 KB page of the manager's memory.
struct EmsPageOwner {
  uint8_t handle;  // EmsFreePage: nobody
  uint16_t logicalPage;
};
static_assert(sizeof(EmsPageOwner) == 3);

// The manager's block, at EmsSegment:0000.
struct EmsBlock {
  dos::DeviceHeader header;  // 00h: the name EMMXXXX0 at 0Ah
  uint8_t reserved12[0x0E];
  uint8_t entry[EntryBytes];           // 20h: the INT 67h routine's stub
  EmsMapping frame[EmsPhysicalPages];  // 30h
  EmsHandle handles[EmsHandles];       // 40h
  EmsPageOwner owners[EmsMaxPages];    // 540h: page n of the manager's memory
};
#pragma pack(pop)
static_assert(offsetof(EmsBlock, header.name) == 0x0A);
static_assert(offsetof(EmsBlock, entry) == 0x20);
static_assert(offsetof(EmsBlock, frame) == 0x30);
static_assert(offsetof(EmsBlock, handles) == 0x40);
static_assert(offsetof(EmsBlock, owners) == 0x540);
static_assert(sizeof(EmsBlock) == 0x1D40);

constexpr machine::FarPtr EmsEntry{EmsSegment, 0x0020};

// Physical page n of the frame.
constexpr machine::FarPtr EmsFramePage(uint8_t n) {
  return {uint16_t(EmsFrameSegment + n * (EmsPageBytes / 16)), 0};
}

EmsBlock& EmsState(machine::Memory& mem);
const EmsBlock& EmsState(const machine::Memory& mem);
bool EmsLoaded(const machine::Memory& mem);

// Loads the manager when the machine has expanded memory: every page free, the frame
// unmapped, INT 67h pointing at its entry, EMMXXXX0 added to DOS's devices. Loading it a second
// time changes nothing.
void InstallEmsDriver(machine::Machine& m, dos::Dos& dos);

}  // namespace drivers
