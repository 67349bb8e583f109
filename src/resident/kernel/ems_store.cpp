// The expanded-memory store: the SwapArea in the logical pages of the copy's handle, moved one
// page at a time through the first page of the frame, with the frame's mapping saved around
// each transfer so that the interrupted program finds its own pages mapped.
#include <algorithm>

#include "platform/runtime/interrupts.h"
#include "resident/kernel/driver_calls.h"
#include "resident/kernel/swap_store.h"

namespace resident::detail {

namespace {

using driver_call::Ems;
namespace ems_fn = rt::ems_fn;

constexpr uint32_t PageBytes = ems_fn::PageBytes;
constexpr uint16_t MappingFailed = 4;  // SwapError

bool MapPage(Kernel k, uint16_t logical) {
  Registers r;
  r.al(0);
  r.bx = logical;
  r.dx = k.b().storeHandle;
  return Ems(k.m, ems_fn::Map, r).ah() == ems_fn::Ok;
}

// A function on the copy's handle alone: the map's save and restore, the release.
bool HandleCall(Kernel k, uint8_t function) {
  Registers r;
  r.dx = k.b().storeHandle;
  return Ems(k.m, function, r).ah() == ems_fn::Ok;
}

uint32_t PageLength(const KernelBlock& b, uint16_t logical) {
  return std::min(PageBytes, b.SwapSize - uint32_t(logical) * PageBytes);
}

// A logical page's part of the SwapArea, and the frame's first page, n bytes of each.
uint8_t* AreaPage(Kernel k, uint16_t logical, uint32_t n) {
  return k.m.memory().Data(k.At(k.b().swapAreaStart).Linear() + uint32_t(logical) * PageBytes, n);
}
uint8_t* Frame(Kernel k, uint32_t n) {
  return k.m.memory().Data(FarPtr{k.b().pageFrame, 0}.Linear(), n);
}

// Memory and the frame's first page trade the bytes of one logical page.
void ExchangePage(Kernel k, uint16_t logical) {
  uint32_t n = PageLength(k.b(), logical);
  uint8_t* area = AreaPage(k, logical, n);
  std::swap_ranges(area, area + n, Frame(k, n));
}

bool FirstCopy(Kernel k) {
  KernelBlock& b = k.b();
  b.remaining = b.SwapSize;
  if (!HandleCall(k, ems_fn::SaveMap)) return false;
  bool ok = true;
  for (uint16_t page = 0; ok && b.remaining > 0; ++page) {
    ok = MapPage(k, page);
    if (!ok) break;
    uint32_t n = PageLength(b, page);
    const uint8_t* area = AreaPage(k, page, n);
    std::copy(area, area + n, Frame(k, n));
    b.remaining -= n;
  }
  HandleCall(k, ems_fn::RestoreMap);
  return ok;
}

// A page that cannot be mapped stops the exchange: the pages already exchanged are exchanged
// back, so that memory and store hold what they held before.
bool Exchange(Kernel k) {
  KernelBlock& b = k.b();
  if (!HandleCall(k, ems_fn::SaveMap)) FatalSwapError(k);
  b.remaining = b.SwapSize;
  uint16_t page = 0;
  bool mapped = true;
  while (b.remaining > 0) {
    if (!MapPage(k, page)) {
      b.SwapError = MappingFailed;
      mapped = false;
      break;
    }
    ExchangePage(k, page);
    b.remaining -= PageLength(b, page);
    ++page;
  }
  if (!mapped) {
    for (uint16_t back = 0; back < page; ++back) {
      if (!MapPage(k, back)) FatalSwapError(k);
      ExchangePage(k, back);
    }
  }
  HandleCall(k, ems_fn::RestoreMap);
  return mapped;
}

// Nothing takes the pages while the copy holds its handle.
void Check(Kernel) {}

void Release(Kernel k) {
  HandleCall(k, ems_fn::Release);
}

}  // namespace

const SwapStore EmsStore = {FirstCopy, Exchange, Check, Release};

}  // namespace resident::detail
