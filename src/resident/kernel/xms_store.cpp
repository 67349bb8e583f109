// The extended-memory store: one block with two places for the SwapArea, the stored copy in
// one of them (swap_mode::XmsHalf: the second). An exchange moves memory into the free place
// and then the stored copy into memory, so that no move overwrites what it has still to read.
#include <algorithm>
#include <cstddef>

#include "platform/runtime/interrupts.h"
#include "resident/kernel/driver_calls.h"
#include "resident/kernel/swap_store.h"

namespace resident::detail {

namespace {

namespace xms_fn = rt::xms_fn;

// A move's length must be even.
uint32_t EvenBytes(uint32_t n) {
  return (n + 1) & ~uint32_t(1);
}

// Where the second place starts: one byte past the first image.
uint32_t SecondPlace(const KernelBlock& b) {
  return b.SwapSize + 1;
}

bool Move(Kernel k, uint16_t fromHandle, uint32_t fromOffset, uint16_t toHandle, uint32_t toOffset) {
  KernelBlock& b = k.b();
  b.xmsMove = {EvenBytes(b.SwapSize), fromHandle, fromOffset, toHandle, toOffset};
  Registers r;
  r.ds = k.segment;
  r.si = uint16_t(offsetof(KernelBlock, xmsMove));
  return driver_call::Xms(k.m, b.xmsEntry, xms_fn::Move, r).ax == xms_fn::Success;
}

// The SwapArea as conventional memory in a move record (handle 0): a segment:offset.
uint32_t AreaAsXmsOffset(Kernel k) {
  return uint32_t(k.segment) << 16 | k.b().swapAreaStart;
}

bool FirstCopy(Kernel k) {
  return Move(k, 0, AreaAsXmsOffset(k), k.b().storeHandle, 0);
}

bool Exchange(Kernel k) {
  KernelBlock& b = k.b();
  uint32_t area = AreaAsXmsOffset(k);
  bool toSecond = (b.swapModes & swap_mode::XmsHalf) == 0;
  uint32_t free = toSecond ? SecondPlace(b) : 0;
  uint32_t stored = toSecond ? 0 : SecondPlace(b);
  if (!Move(k, 0, area, b.storeHandle, free) || !Move(k, b.storeHandle, stored, 0, area)) FatalSwapError(k);
  b.swapModes = uint8_t(b.swapModes ^ swap_mode::XmsHalf);
  return true;
}

// Nothing takes the block while the copy holds its handle.
void Check(Kernel) {}

void Release(Kernel k) {
  Registers r;
  r.dx = k.b().storeHandle;
  driver_call::Xms(k.m, k.b().xmsEntry, xms_fn::Free, r);
}

}  // namespace

const SwapStore XmsStore = {FirstCopy, Exchange, Check, Release};

uint16_t XmsBlockKb(uint32_t swapSize) {
  uint64_t bytes = uint64_t(swapSize) + 1 + EvenBytes(swapSize);
  return uint16_t(std::min<uint64_t>((bytes + 1023) / 1024, 0xFFFF));
}

}  // namespace resident::detail
