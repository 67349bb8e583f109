// The swapping engine: the device choice and the first copy at install (the manager's side),
// and the kernel's side: the exchanges of the SwapArea with the store around each pop-up, the
// messages on row 24, the swap file check and the release of the store.
#include "resident/manager/swap_setup.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/runtime/exit_chain.h"
#include "resident/kernel/dos_calls.h"
#include "resident/kernel/kernel_internal.h"
#include "datasegment/manager_state.h"
#include "datasegment/morvel.h"

namespace resident {

using machine::Machine;
using machine::Registers;

namespace detail {
namespace {
bool SwapFileTwoFits(Kernel k);
}  // namespace
}  // namespace detail

namespace {

constexpr uint8_t MultiplexInt = 0x2F;
constexpr uint16_t XmsInstalledQuery = 0x4300;
constexpr uint8_t XmsInstalled = 0x80;
constexpr uint16_t XmsEntryQuery = 0x4310;

constexpr uint8_t EmsInt = 0x67;
constexpr uint8_t VideoInt = 0x10;
constexpr uint8_t MouseInt = 0x33;
constexpr uint16_t MouseSwapHandler = 0x0014;

namespace ems {
constexpr uint8_t PageFrame = 0x41;
constexpr uint8_t PageCounts = 0x42;
constexpr uint8_t Allocate = 0x43;
constexpr uint8_t Map = 0x44;
constexpr uint8_t Release = 0x45;
constexpr uint8_t SaveMap = 0x47;
constexpr uint8_t RestoreMap = 0x48;
constexpr uint16_t FailedCount = 0xFFFF;
}  // namespace ems

namespace xms {
constexpr uint8_t QueryFree = 0x08;
constexpr uint8_t Allocate = 0x09;
constexpr uint8_t Free = 0x0A;
constexpr uint8_t Move = 0x0B;
constexpr uint16_t Success = 0x0001;
}  // namespace xms

namespace dosfn {
constexpr uint8_t CurrentDrive = 0x19;
constexpr uint8_t FreeSpace = 0x36;
constexpr uint8_t Create = 0x3C;
constexpr uint8_t Close = 0x3E;
constexpr uint8_t Read = 0x3F;
constexpr uint8_t Write = 0x40;
constexpr uint8_t Delete = 0x41;
constexpr uint8_t Attributes = 0x43;
constexpr uint8_t Ioctl = 0x44;
constexpr uint8_t Rename = 0x56;
constexpr uint16_t InvalidDrive = 0xFFFF;
}  // namespace dosfn

namespace video {
constexpr uint8_t SetCursor = 0x02;
constexpr uint8_t GetCursor = 0x03;
constexpr uint8_t ReadCell = 0x08;
constexpr uint8_t WriteCell = 0x09;
constexpr uint8_t GetMode = 0x0F;
constexpr uint8_t Mono = 7;
constexpr uint8_t LastColourText = 3;
}  // namespace video

constexpr uint8_t IretOpcode = 0xCF;
constexpr uint16_t ReadWriteAccess = 0x3D02;
constexpr uint16_t ReadAccess = 0x3D00;
constexpr uint16_t IsDevice = 0x0080;
constexpr uint16_t IsRemote = 0x8000;
constexpr uint16_t Dos3_10 = 0x030A;
constexpr uint8_t CtrlBreakInt = 0x1B;
constexpr uint8_t CtrlCInt = 0x23;
constexpr uint8_t CriticalErrorInt = 0x24;
constexpr uint8_t LastBlock = 0x5A;
constexpr uint16_t McbSizeWord = 3;
constexpr uint8_t MessageAttribute = 0x70;
constexpr uint8_t MessageRow = 24;
constexpr uint8_t MessageColumn = 2;
constexpr uint16_t HiddenSystem = 0x06;
constexpr uint16_t BeepByte = 0x07;
constexpr uint16_t EmsMappingFailed = 4;
constexpr uint16_t FileTransferFailed = 5;
constexpr uint32_t EmsPageBytes = 16384;
constexpr uint32_t FilePieceBytes = 32768;
constexpr int MaxSwapNameChars = SwapNameBytes - 1;
constexpr std::string_view CopyFailed = "Error attempting to swap memory - program aborting\r\n";

ManagerState& State(Morvel& m) { return m.data().manager; }
KernelBlock& Block(Morvel& m) { return m.memory().At<KernelBlock>(State(m).kernel.kernelBlock); }

Registers Ems(Machine& m, uint8_t function, Registers r = {}) {
  r.ah(function);
  m.Interrupt(EmsInt, r);
  return r;
}

Registers Xms(Machine& m, FarPtr entry, uint8_t function, Registers r = {}) {
  r.ah(function);
  m.Call(entry, r);
  return r;
}

uint32_t EvenBytes(uint32_t n) { return (n + 1) & ~uint32_t(1); }

// Bytes from the SwapArea's start to the end of the block a number of paragraphs from the PSP
// keeps; not above 0 when that end lies inside the kernel.
int64_t AreaBytes(Morvel& m, uint16_t paragraphs) {
  FarPtr end{uint16_t(m.psp() + paragraphs), 0};
  return int64_t(end.Linear()) - int64_t(State(m).kernel.swapAreaStart.Linear());
}

uint16_t EmsPagesFor(uint32_t bytes) { return uint16_t((bytes + EmsPageBytes - 1) / EmsPageBytes); }

// The device EMMXXXX0 answers as an expanded memory manager does.
bool EmsPresent(Morvel& m) {
  Machine& mach = m.machine();
  FarPtr handler = dos_call::GetVector(mach, EmsInt);
  if (handler.IsNull() || m.memory().Byte(handler) == IretOpcode) return false;
  ManagerState& s = State(m);
  std::memcpy(s.emsDeviceName, "EMMXXXX0", sizeof s.emsDeviceName);
  Registers open;
  open.ax = ReadWriteAccess;
  FarPtr name = m.AddressOf(s.emsDeviceName);
  open.ds = name.seg;
  open.dx = name.off;
  open = dos_call::Call(mach, open);
  if (open.Carry()) return false;
  uint16_t handle = open.ax;
  auto ioctl = [&](uint8_t sub) {
    Registers r;
    r.ah(dosfn::Ioctl);
    r.al(sub);
    r.bx = handle;
    return dos_call::Call(mach, r);
  };
  bool present = false;
  Registers info = ioctl(0x00);
  if (!info.Carry() && (info.dx & IsDevice)) {
    Registers status = ioctl(0x07);
    if (!status.Carry() && status.al() != 0) {
      present = true;
      if (Block(m).dosVersion >= Dos3_10) {
        Registers remote = ioctl(0x0A);
        if (!remote.Carry() && (remote.dx & IsRemote)) present = false;
      }
    }
  }
  dos_call::CloseHandle(mach, handle);
  return present;
}

// The page frame's segment; 0 when the manager gives none.
uint16_t EmsPageFrame(Machine& m) {
  Registers r = Ems(m, ems::PageFrame);
  return r.ah() == 0 ? r.bx : 0;
}

// The first copy through the kernel's entry; a failure ends the program. Whatever store was
// allocated for it goes back first, so nothing of the copy stays behind.
void FirstCopy(Morvel& m) {
  Registers r;
  m.machine().Call(State(m).kernel.initialSwapOut, r);
  if (r.ax == 1) return;
  detail::ReleaseSwapStorage(detail::Kernel{m.machine(), State(m).kernel.kernelBlock.seg}, true);
  dos_call::WriteStdout(m.machine(), CopyFailed);
  rt::Halt(m, 1);
}

void StoreName(char (&to)[SwapNameBytes], std::string_view name) {
  std::memset(to, 0, sizeof to);
  std::memcpy(to, name.data(), std::min<size_t>(name.size(), MaxSwapNameChars));
}

// The drive's space as function 36h gives it: free bytes (sectors per cluster x bytes per sector
// x free clusters, -1 for a bad drive) and the bytes of one cluster.
struct DriveSpace {
  int64_t freeBytes = -1;
  int64_t clusterBytes = 1;
};

// The space of the drive a swap file name names (or the current drive).
DriveSpace SpaceFor(Machine& m, std::string_view name) {
  uint8_t drive;  // 1 = A:
  if (name.size() >= 2 && name[1] == ':') {
    drive = uint8_t(std::toupper(uint8_t(name[0])) - 'A' + 1);
  } else {
    drive = uint8_t(dos_call::Function(m, dosfn::CurrentDrive).al() + 1);
  }
  Registers r;
  r.ah(dosfn::FreeSpace);
  r.dl(drive);
  r = dos_call::Call(m, r);
  DriveSpace space;
  if (r.ax == dosfn::InvalidDrive) return space;
  space.clusterBytes = std::max<int64_t>(int64_t(r.ax) * r.cx, 1);
  space.freeBytes = space.clusterBytes * r.bx;
  return space;
}

// A file takes whole clusters, the last one only partly used.
int64_t ClusteredBytes(uint32_t size, int64_t clusterBytes) {
  return (int64_t(size) + clusterBytes - 1) / clusterBytes * clusterBytes;
}

}  // namespace

void DetectXms(Morvel& m) {
  ManagerState& s = State(m);
  s.xmsEntry = {};
  machine::Registers r;
  r.ax = XmsInstalledQuery;
  m.machine().Interrupt(MultiplexInt, r);
  if (r.al() != XmsInstalled) return;
  machine::Registers entry;
  entry.ax = XmsEntryQuery;
  m.machine().Interrupt(MultiplexInt, entry);
  s.xmsEntry = {entry.es, entry.bx};
}

void AllowXms(Morvel& m, bool allowed) { State(m).XmsAllowed = allowed ? 1 : 0; }

uint16_t XmsBlockKb(uint32_t swapSize) {
  uint64_t bytes = uint64_t(swapSize) + 1 + EvenBytes(swapSize);
  return uint16_t(std::min<uint64_t>((bytes + 1023) / 1024, 0xFFFF));
}

bool CanSwapToEms(Morvel& m, uint16_t paragraphs) {
  if (!EmsPresent(m)) return false;
  if (EmsPageFrame(m.machine()) == 0) return false;
  int64_t size = AreaBytes(m, paragraphs);
  if (size <= 0) return false;
  Registers counts = Ems(m.machine(), ems::PageCounts);
  // A failed count call leaves nothing to count on.
  if (counts.ah() != 0 || counts.bx == ems::FailedCount) return false;
  return counts.bx >= EmsPagesFor(uint32_t(size));
}

bool CanSwapToXms(Morvel& m, uint16_t paragraphs) {
  ManagerState& s = State(m);
  if (!s.XmsAllowed || s.xmsEntry.IsNull()) return false;
  if (CanSwapToEms(m, paragraphs)) return false;
  Registers free = Xms(m.machine(), s.xmsEntry, xms::QueryFree);
  if (free.ax == 0) return false;
  int64_t size = AreaBytes(m, paragraphs);
  if (size <= 0) return false;
  return free.ax >= XmsBlockKb(uint32_t(size));
}

bool SetUpSwapping(Morvel& m, FarPtr keptEnd, std::string_view swapFile1, std::string_view swapFile2) {
  ManagerState& s = State(m);
  KernelBlock& b = Block(m);
  Machine& mach = m.machine();
  s.swapFile1 = swapFile1;
  s.swapFile2 = swapFile2;
  uint16_t estimate = uint16_t(m.runtime().process.stackSegment - m.psp());
  bool emsWanted = CanSwapToEms(m, estimate);
  bool xmsWanted = !emsWanted && CanSwapToXms(m, estimate);
  int64_t size = int64_t(keptEnd.Linear()) - int64_t(s.kernel.swapAreaStart.Linear());
  if (size <= 0) return false;
  b.SwapSize = uint32_t(size);

  if (emsWanted) {
    b.pageFrame = EmsPageFrame(mach);
    if (b.pageFrame != 0) {
      b.emsPages = EmsPagesFor(b.SwapSize);
      Registers allocate;
      allocate.bx = b.emsPages;
      allocate = Ems(mach, ems::Allocate, allocate);
      // The manager leaves DX alone when it refuses: its status is the answer.
      if (allocate.ah() == 0 && allocate.dx != ems::FailedCount) {
        b.emsHandle = allocate.dx;
        b.swapModes = swap_mode::Ems;
        FirstCopy(m);
        return true;
      }
    }
  } else if (xmsWanted) {
    Registers allocate;
    allocate.dx = XmsBlockKb(b.SwapSize);
    allocate = Xms(mach, s.xmsEntry, xms::Allocate, allocate);
    if (allocate.ax == xms::Success) {
      b.emsPages = XmsBlockKb(b.SwapSize);
      b.emsHandle = allocate.dx;
      b.swapModes = swap_mode::Xms;
      b.xmsEntry = s.xmsEntry;
      FirstCopy(m);
      return true;
    }
  }

  if (swapFile1.empty() || swapFile2.empty() || swapFile1.size() > MaxSwapNameChars ||
      swapFile2.size() > MaxSwapNameChars) {
    return false;
  }
  StoreName(b.swapFile1, swapFile1);
  StoreName(b.swapFile2, swapFile2);
  b.swapModes = 0;
  // An exchange is at its fullest while swap file 2 is written: swap file 1 stands whole beside
  // it until swap file 2 is closed. Room for both, in whole clusters, is enough.
  DriveSpace before = SpaceFor(mach, swapFile1);
  if (before.freeBytes < 2 * ClusteredBytes(b.SwapSize, before.clusterBytes)) return false;
  FirstCopy(m);
  // A drive may give a file more than the clusters it reports (a host folder's larger blocks, a
  // network drive's own): the copy stays only where swap file 2 is seen to fit beside it.
  detail::Kernel k{mach, s.kernel.kernelBlock.seg};
  if (!detail::SwapFileTwoFits(k)) {
    detail::ReleaseSwapStorage(k);
    b.SwapActive = 0;
    return false;
  }
  return true;
}

namespace detail {

namespace {

// Where a field of the block lies in guest memory.
FarPtr FieldAddress(Kernel k, const void* field) {
  return k.At(uint16_t(static_cast<const uint8_t*>(field) - reinterpret_cast<const uint8_t*>(&k.b())));
}

Registers DosName(Kernel k, uint16_t ax, const char* name, Registers r = {}) {
  FarPtr at = FieldAddress(k, name);
  r.ax = ax;
  r.ds = at.seg;
  r.dx = at.off;
  return dos_call::Call(k.m, r);
}

void SetAttributes(Kernel k, const char* name, uint16_t attributes) {
  Registers r;
  r.cx = attributes;
  DosName(k, uint16_t(dosfn::Attributes << 8 | 0x01), name, r);
}

void DeleteFile(Kernel k, const char* name) { DosName(k, uint16_t(dosfn::Delete << 8), name); }

// A file handle that creation or opening gave, or none.
bool CreateFile(Kernel k, const char* name) {
  Registers r;
  r.cx = k.b().fileAttributes;
  r = DosName(k, uint16_t(dosfn::Create << 8), name, r);
  if (r.Carry()) return false;
  k.b().fileHandle = r.ax;
  return true;
}

bool OpenForReading(Kernel k, const char* name) {
  Registers r = DosName(k, ReadAccess, name);
  if (r.Carry()) return false;
  k.b().fileHandle = r.ax;
  return true;
}

// The close of a file being written puts it in place; false when it could not.
bool CloseFile(Kernel k) {
  Registers r;
  r.ah(dosfn::Close);
  r.bx = k.b().fileHandle;
  return !dos_call::Call(k.m, r).Carry();
}

// The SwapArea to or from the open swap file, in pieces straight from and to memory; false at
// a failed or short transfer, and for a written file also when its close failed. The file is
// closed in every case.
bool TransferFile(Kernel k, uint8_t function) {
  KernelBlock& b = k.b();
  uint32_t at = k.At(b.swapAreaStart).Linear();
  b.remaining = b.SwapSize;
  bool ok = true;
  while (ok && b.remaining > 0) {
    uint16_t n = uint16_t(std::min<uint32_t>(FilePieceBytes, uint32_t(b.remaining)));  // copies: b is packed
    FarPtr piece = FarPtr::FromLinear(at);
    Registers r;
    r.ah(function);
    r.bx = b.fileHandle;
    r.cx = n;
    r.ds = piece.seg;
    r.dx = piece.off;
    r = dos_call::Call(k.m, r);
    ok = !r.Carry() && r.ax == n;
    at += n;
    b.remaining -= n;
  }
  bool closed = CloseFile(k);
  // A written file takes its place at its close; a read's close changes nothing.
  return ok && (closed || function == dosfn::Read);
}

// Swap file 2 made (a handle in the block) and written whole; false when it was not, and then
// whatever of it a write left is gone again.
bool WriteSwapFileTwo(Kernel k) {
  KernelBlock& b = k.b();
  if (!CreateFile(k, b.swapFile2)) return false;
  if (TransferFile(k, dosfn::Write)) return true;
  SetAttributes(k, b.swapFile2, 0);
  DeleteFile(k, b.swapFile2);
  return false;
}

bool MapPage(Kernel k, uint16_t logical) {
  Registers r;
  r.al(0);
  r.bx = logical;
  r.dx = k.b().emsHandle;
  return Ems(k.m, ems::Map, r).ah() == 0;
}

bool EmsMapCall(Kernel k, uint8_t function) {
  Registers r;
  r.dx = k.b().emsHandle;
  return Ems(k.m, function, r).ah() == 0;
}

uint32_t EmsPageLength(const KernelBlock& b, uint16_t logical) {
  return std::min(EmsPageBytes, b.SwapSize - uint32_t(logical) * EmsPageBytes);
}

// Memory and the frame's first page trade the bytes of one logical page.
void ExchangeEmsPage(Kernel k, uint16_t logical) {
  KernelBlock& b = k.b();
  uint32_t n = EmsPageLength(b, logical);
  uint8_t* area = k.m.memory().Data(k.At(b.swapAreaStart).Linear() + uint32_t(logical) * EmsPageBytes, n);
  uint8_t* frame = k.m.memory().Data(FarPtr{b.pageFrame, 0}.Linear(), n);
  std::swap_ranges(area, area + n, frame);
}

bool XmsMove(Kernel k, uint16_t fromHandle, uint32_t fromOffset, uint16_t toHandle, uint32_t toOffset) {
  KernelBlock& b = k.b();
  b.xmsMove = {EvenBytes(b.SwapSize), fromHandle, fromOffset, toHandle, toOffset};
  Registers r;
  r.ds = k.segment;
  r.si = uint16_t(offsetof(KernelBlock, xmsMove));
  return Xms(k.m, b.xmsEntry, xms::Move, r).ax == xms::Success;
}

// The SwapArea as conventional memory in a move record: a segment:offset.
uint32_t AreaAsXmsOffset(Kernel k) { return uint32_t(k.segment) << 16 | k.b().swapAreaStart; }

bool DiskMode(const KernelBlock& b) { return (b.swapModes & (swap_mode::Ems | swap_mode::Xms)) == 0; }

Registers Video(Kernel k, uint8_t function, Registers r = {}) {
  r.ah(function);
  k.m.Interrupt(VideoInt, r);
  return r;
}

void CursorTo(Kernel k, uint8_t row, uint8_t column) {
  Registers r;
  r.bh(k.b().rowPage);
  r.dh(row);
  r.dl(column);
  Video(k, video::SetCursor, r);
}

void WriteCell(Kernel k, uint8_t character, uint8_t attribute, uint16_t count) {
  Registers r;
  r.al(character);
  r.bl(attribute);
  r.bh(k.b().rowPage);
  r.cx = count;
  Video(k, video::WriteCell, r);
}

bool TextMode(uint8_t mode) { return mode <= video::LastColourText || mode == video::Mono; }

void ShowSwapMessage(Kernel k, const char* text) {
  KernelBlock& b = k.b();
  Registers mode = Video(k, video::GetMode);
  b.rowMode = mode.al();
  if (!TextMode(b.rowMode)) return;
  b.rowColumns = std::min<uint8_t>(mode.ah(), MessageColumns);
  b.rowPage = mode.bh();
  Registers cursor;
  cursor.bh(b.rowPage);
  b.rowCursor = Video(k, video::GetCursor, cursor).dx;
  for (uint8_t c = 0; c < b.rowColumns; ++c) {
    CursorTo(k, b.messageRow, c);
    Registers cell;
    cell.bh(b.rowPage);
    cell = Video(k, video::ReadCell, cell);
    b.rowCells[c * 2] = cell.al();
    b.rowCells[c * 2 + 1] = cell.ah();
  }
  CursorTo(k, b.messageRow, 0);
  WriteCell(k, ' ', b.messageAttribute, b.rowColumns);
  for (uint8_t c = MessageColumn; *text && c < b.rowColumns; ++c, ++text) {
    CursorTo(k, b.messageRow, c);
    WriteCell(k, uint8_t(*text), b.messageAttribute, 1);
  }
  CursorTo(k, uint8_t(b.rowCursor >> 8), uint8_t(b.rowCursor));
}

void RestoreMessageRow(Kernel k) {
  KernelBlock& b = k.b();
  if (!TextMode(b.rowMode)) return;
  for (uint8_t c = 0; c < b.rowColumns; ++c) {
    CursorTo(k, b.messageRow, c);
    WriteCell(k, b.rowCells[c * 2], b.rowCells[c * 2 + 1], 1);
  }
  CursorTo(k, uint8_t(b.rowCursor >> 8), uint8_t(b.rowCursor));
}

[[noreturn]] void FatalSwapError(Kernel k) {
  ShowSwapMessage(k, k.b().fatalText);
  // Waiting with interrupts enabled, so that the keyboard is still seen: the user restarts.
  k.m.Sti();
  for (;;) k.m.WaitForKey();
}

// The EMS exchange. A page that cannot be mapped stops it: the pages already exchanged are
// exchanged back, so that memory and store hold what they held before, and false tells it.
bool EmsExchange(Kernel k) {
  KernelBlock& b = k.b();
  if (!EmsMapCall(k, ems::SaveMap)) FatalSwapError(k);
  b.remaining = b.SwapSize;
  uint16_t page = 0;
  bool mapped = true;
  while (b.remaining > 0) {
    if (!MapPage(k, page)) {
      b.SwapError = EmsMappingFailed;
      mapped = false;
      break;
    }
    ExchangeEmsPage(k, page);
    b.remaining -= EmsPageLength(b, page);
    ++page;
  }
  if (!mapped) {
    for (uint16_t back = 0; back < page; ++back) {
      if (!MapPage(k, back)) FatalSwapError(k);
      ExchangeEmsPage(k, back);
    }
  }
  EmsMapCall(k, ems::RestoreMap);
  return mapped;
}

void XmsExchange(Kernel k) {
  KernelBlock& b = k.b();
  uint32_t second = b.SwapSize + 1;
  uint32_t area = AreaAsXmsOffset(k);
  bool toSecond = (b.swapModes & swap_mode::XmsHalf) == 0;
  uint32_t free = toSecond ? second : 0;
  uint32_t stored = toSecond ? 0 : second;
  if (!XmsMove(k, 0, area, b.emsHandle, free) || !XmsMove(k, b.emsHandle, stored, 0, area)) FatalSwapError(k);
  b.swapModes = uint8_t(b.swapModes ^ swap_mode::XmsHalf);
}

// The disk exchange. Memory is written over only by the read of swap file 1, once swap file 2
// holds the SwapArea whole and in place: a failure before that (swap file 2 cannot be made or
// written whole, a full disk say, or swap file 1 not opened) loses nothing. Swap file 2 then
// goes, with whatever of it a write left, and false tells that memory and swap file 1 hold what
// they held. A read that fails leaves memory half exchanged: the fatal stop.
bool DiskExchange(Kernel k) {
  KernelBlock& b = k.b();
  b.SwapError = 0;
  if (!WriteSwapFileTwo(k)) {
    b.SwapError = FileTransferFailed;
    return false;
  }
  if (!OpenForReading(k, b.swapFile1)) {
    b.SwapError = FileTransferFailed;
    SetAttributes(k, b.swapFile2, 0);
    DeleteFile(k, b.swapFile2);
    return false;
  }
  if (!TransferFile(k, dosfn::Read)) {
    b.SwapError = FileTransferFailed;
    FatalSwapError(k);
  }
  SetAttributes(k, b.swapFile1, 0);
  DeleteFile(k, b.swapFile1);
  SetAttributes(k, b.swapFile2, 0);
  Registers rename;
  FarPtr to = FieldAddress(k, b.swapFile1);
  rename.es = to.seg;
  rename.di = to.off;
  DosName(k, uint16_t(dosfn::Rename << 8), b.swapFile2, rename);
  SetAttributes(k, b.swapFile1, b.fileAttributes);
  return true;
}

// Swap file 2 written once beside swap file 1, as every exchange writes it, and deleted again.
bool SwapFileTwoFits(Kernel k) {
  KernelBlock& b = k.b();
  if (!WriteSwapFileTwo(k)) return false;
  SetAttributes(k, b.swapFile2, 0);
  DeleteFile(k, b.swapFile2);
  return true;
}

void KernelHandlers(Kernel k) {
  KernelBlock& b = k.b();
  dos_call::SetVector(k.m, CtrlBreakInt, HandlerAddress(b, k.segment, Handler::BreakStub));
  dos_call::SetVector(k.m, CtrlCInt, HandlerAddress(b, k.segment, Handler::BreakStub));
  dos_call::SetVector(k.m, CriticalErrorInt, k.At(EntryOffset(Entry::CriticalErrorHook)));
}

void SwapMouseHandler(Kernel k, uint16_t mask, FarPtr handler, bool keep) {
  KernelBlock& b = k.b();
  Registers r;
  r.ax = MouseSwapHandler;
  r.cx = mask;
  r.es = handler.seg;
  r.dx = handler.off;
  k.m.Interrupt(MouseInt, r);
  if (keep) {
    b.savedMouseHandler = {r.es, r.dx};
    b.savedMouseMask = r.cx;
  }
}

FarPtr ProgramMcb(const KernelBlock& b) { return {uint16_t(b.programPsp - 1), 0}; }

void GiveBackBlock(Kernel k) {
  KernelBlock& b = k.b();
  k.m.memory().SetByte(ProgramMcb(b), b.keptBlockType);
  k.m.memory().SetWord(ProgramMcb(b) + McbSizeWord, b.keptBlockSize);
}

void GiveBackMouse(Kernel k) {
  KernelBlock& b = k.b();
  if (b.mousePresent) SwapMouseHandler(k, b.savedMouseMask, b.savedMouseHandler, false);
}

}  // namespace

// Memory and store trade their bytes; false only when nothing was traded: an EMS page could not
// be mapped, or swap file 2 could not be written whole (or swap file 1 not opened).
bool ExchangeImage(Kernel k) {
  KernelBlock& b = k.b();
  if (b.swapModes & swap_mode::Ems) return EmsExchange(k);
  if (b.swapModes & swap_mode::Xms) {
    XmsExchange(k);
    return true;
  }
  return DiskExchange(k);
}

void SwapFieldsStart(KernelBlock& b) {
  b.ShowSwapMessages = 1;
  b.messageAttribute = MessageAttribute;
  b.messageRow = MessageRow;
  b.fileAttributes = HiddenSystem;
  b.beep = BeepByte;
  std::memcpy(b.swappingIn, SwappingInText, sizeof b.swappingIn);
  std::memcpy(b.swappingOut, SwappingOutText, sizeof b.swappingOut);
  std::memcpy(b.fatalText, FatalSwapText, sizeof b.fatalText);
}

void RefusalBeep(Kernel k) {
  dos_call::WriteHandle(k.m, 1, FieldAddress(k, &k.b().beep), 1);
}

bool SwapFileCheck(Kernel k) {
  KernelBlock& b = k.b();
  if (b.SwapActive == 1 && DiskMode(b)) {
    b.SwapError = 0;
    Registers r = DosName(k, uint16_t(dosfn::Attributes << 8), b.swapFile1);
    if (r.Carry()) b.SwapError = r.ax;
  }
  if (b.SwapError == 0) return true;
  RefusalBeep(k);
  return false;
}

bool SwapIn(Kernel k, Registers&) {
  KernelBlock& b = k.b();
  if (b.SwapActive != 1 || b.SwappedIn != 0) return true;
  if (b.mousePresent) SwapMouseHandler(k, 0, {}, true);
  if (b.ShowSwapMessages == 1) ShowSwapMessage(k, b.swappingIn);
  b.SwappedIn = 0xFF;
  b.keptBlockType = k.m.memory().Byte(ProgramMcb(b));
  b.keptBlockSize = k.m.memory().Word(ProgramMcb(b) + McbSizeWord);
  k.m.memory().SetByte(ProgramMcb(b), LastBlock);
  k.m.memory().SetWord(ProgramMcb(b) + McbSizeWord, b.ProgramParagraphs);
  ExchangeIvt(k.m, k.segment);
  KernelHandlers(k);
  bool in = ExchangeImage(k);
  if (b.ShowSwapMessages == 1) RestoreMessageRow(k);
  if (in) return true;
  // Nothing of the image came in: the interrupted program's world goes back as it was.
  ExchangeIvt(k.m, k.segment);
  GiveBackBlock(k);
  b.SwappedIn = 0;
  GiveBackMouse(k);
  return false;
}

void SwapOut(Kernel k) {
  KernelBlock& b = k.b();
  if (b.SwapActive != 1 || b.SwappedIn == 0) return;
  if (b.ShowSwapMessages == 1) ShowSwapMessage(k, b.swappingOut);
  KernelHandlers(k);
  // The interrupted program's bytes are in the store: without them it cannot go on, and bringing
  // them back without storing the image would lose MORVEL's only copy.
  if (!ExchangeImage(k)) FatalSwapError(k);
  ExchangeIvt(k.m, k.segment);
  GiveBackBlock(k);
  if (b.ShowSwapMessages == 1) RestoreMessageRow(k);
  b.SwappedIn = 0;
  GiveBackMouse(k);
}

void ReleaseSwapStorage(Kernel k, bool afterFailedCopy) {
  KernelBlock& b = k.b();
  if (b.SwapActive != 1 && !afterFailedCopy) return;
  if (b.swapModes & swap_mode::Ems) {
    EmsMapCall(k, ems::Release);
  } else if (b.swapModes & swap_mode::Xms) {
    Registers r;
    r.dx = b.emsHandle;
    Xms(k.m, b.xmsEntry, xms::Free, r);
  } else {
    SetAttributes(k, b.swapFile1, 0);
    DeleteFile(k, b.swapFile1);
    SetAttributes(k, b.swapFile2, 0);
    DeleteFile(k, b.swapFile2);
  }
}

void InitialSwapOut(Kernel k, Registers& r) {
  KernelBlock& b = k.b();
  b.remaining = b.SwapSize;
  bool ok = false;
  if (b.swapModes & swap_mode::Ems) {
    if (EmsMapCall(k, ems::SaveMap)) {
      ok = true;
      for (uint16_t page = 0; ok && b.remaining > 0; ++page) {
        ok = MapPage(k, page);
        if (!ok) break;
        uint32_t n = EmsPageLength(b, page);
        const uint8_t* area = k.m.memory().Data(k.At(b.swapAreaStart).Linear() + uint32_t(page) * EmsPageBytes, n);
        uint8_t* frame = k.m.memory().Data(FarPtr{b.pageFrame, 0}.Linear(), n);
        std::copy(area, area + n, frame);
        b.remaining -= n;
      }
      EmsMapCall(k, ems::RestoreMap);
    }
  } else if (b.swapModes & swap_mode::Xms) {
    ok = XmsMove(k, 0, AreaAsXmsOffset(k), b.emsHandle, 0);
  } else {
    SetAttributes(k, b.swapFile2, 0);
    SetAttributes(k, b.swapFile1, 0);
    ok = CreateFile(k, b.swapFile1) && TransferFile(k, dosfn::Write);
  }
  if (ok) b.SwapActive = 1;
  SaveIvt(k.m, k.segment);
  r.ax = ok ? 1 : 0;
}

void StayResidentSwapped(Kernel k, Registers& r) {
  KernelBlock& b = k.b();
  Registers keep;
  keep.ah(dos_call::fn::Keep);
  keep.al(r.al());
  keep.dx = uint16_t(k.segment + (b.swapAreaStart + 15) / 16 - b.programPsp);
  dos_call::Call(k.m, keep);
}

}  // namespace detail

}  // namespace resident
