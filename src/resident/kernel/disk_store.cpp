// The swap files' store: the stored copy is swap file 1. An exchange writes the SwapArea to swap
// file 2, reads swap file 1 into memory, deletes swap file 1 and renames swap file 2 to its
// name, so that memory is written over only once the SwapArea is safe on the disk. Both files
// are hidden system files (fileAttributes), made read-write for each change.
#include <algorithm>
#include <cstdint>

#include "platform/runtime/interrupts.h"
#include "resident/kernel/dos_calls.h"
#include "resident/kernel/swap_store.h"

namespace resident::detail {

namespace {

namespace dos_fn = rt::dos_fn;
using rt::Ax;

constexpr uint16_t FileTransferFailed = 5;  // SwapError
constexpr uint32_t FilePieceBytes = 32768;

// A DOS function on a name in the block (DS:DX), AX as given.
Registers DosName(Kernel k, uint16_t ax, const char* name, Registers r = {}) {
  FarPtr at = k.AddressOf(name);
  r.ax = ax;
  r.ds = at.seg;
  r.dx = at.off;
  return dos_call::Call(k.m, r);
}

void SetAttributes(Kernel k, const char* name, uint16_t attributes) {
  Registers r;
  r.cx = attributes;
  DosName(k, Ax(dos_fn::Attributes, dos_fn::SetAttributes), name, r);
}

// A file made read-write and deleted.
void RemoveFile(Kernel k, const char* name) {
  SetAttributes(k, name, 0);
  DosName(k, Ax(dos_fn::Delete, 0), name);
}

// The handle that creation or opening gave, kept in the block; false when there is none.
bool CreateFile(Kernel k, const char* name) {
  Registers r;
  r.cx = k.b().fileAttributes;
  r = DosName(k, Ax(dos_fn::Create, 0), name, r);
  if (r.Carry()) return false;
  k.b().fileHandle = r.ax;
  return true;
}

bool OpenForReading(Kernel k, const char* name) {
  Registers r = DosName(k, Ax(dos_fn::Open, dos_fn::ReadAccess), name);
  if (r.Carry()) return false;
  k.b().fileHandle = r.ax;
  return true;
}

// The close of a file being written puts it in place; false when it could not.
bool CloseFile(Kernel k) {
  Registers r;
  r.ah(dos_fn::Close);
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
  return ok && (closed || function == dos_fn::Read);
}

// Swap file 2 made (a handle in the block) and written whole; false when it was not, and then
// whatever of it a write left is gone again.
bool WriteSwapFileTwo(Kernel k) {
  KernelBlock& b = k.b();
  if (!CreateFile(k, b.swapFile2)) return false;
  if (TransferFile(k, dos_fn::Write)) return true;
  RemoveFile(k, b.swapFile2);
  return false;
}

bool FirstCopy(Kernel k) {
  KernelBlock& b = k.b();
  SetAttributes(k, b.swapFile2, 0);
  SetAttributes(k, b.swapFile1, 0);
  return CreateFile(k, b.swapFile1) && TransferFile(k, dos_fn::Write);
}

// A failure before the read of swap file 1 (swap file 2 cannot be made or written whole, a full
// disk say, or swap file 1 not opened) loses nothing: swap file 2 goes again, with whatever of
// it a write left, and memory and swap file 1 hold what they held. A read that fails leaves
// memory half exchanged: the fatal stop.
bool Exchange(Kernel k) {
  KernelBlock& b = k.b();
  b.SwapError = 0;
  if (!WriteSwapFileTwo(k)) {
    b.SwapError = FileTransferFailed;
    return false;
  }
  if (!OpenForReading(k, b.swapFile1)) {
    b.SwapError = FileTransferFailed;
    RemoveFile(k, b.swapFile2);
    return false;
  }
  if (!TransferFile(k, dos_fn::Read)) {
    b.SwapError = FileTransferFailed;
    FatalSwapError(k);
  }
  RemoveFile(k, b.swapFile1);
  SetAttributes(k, b.swapFile2, 0);
  Registers rename;
  FarPtr to = k.AddressOf(b.swapFile1);
  rename.es = to.seg;
  rename.di = to.off;
  DosName(k, Ax(dos_fn::Rename, 0), b.swapFile2, rename);
  SetAttributes(k, b.swapFile1, b.fileAttributes);
  return true;
}

// Swap file 1 may have been deleted, or its disk taken away, since the last exchange.
void Check(Kernel k) {
  KernelBlock& b = k.b();
  b.SwapError = 0;
  Registers r = DosName(k, Ax(dos_fn::Attributes, dos_fn::GetAttributes), b.swapFile1);
  if (r.Carry()) b.SwapError = r.ax;
}

void Release(Kernel k) {
  KernelBlock& b = k.b();
  RemoveFile(k, b.swapFile1);
  RemoveFile(k, b.swapFile2);
}

}  // namespace

const SwapStore DiskStore = {FirstCopy, Exchange, Check, Release};

bool SwapFileTwoFits(Kernel k) {
  KernelBlock& b = k.b();
  if (!WriteSwapFileTwo(k)) return false;
  RemoveFile(k, b.swapFile2);
  return true;
}

}  // namespace resident::detail
