#include "resident/swap_engine.h"

#include "platform/machine/fault.h"
#include "resident/kernel_internal.h"
#include "datasegment/manager_state.h"
#include "datasegment/morvel.h"

namespace tsr {

namespace {
constexpr uint8_t MultiplexInt = 0x2F;
constexpr uint16_t XmsInstalledQuery = 0x4300;
constexpr uint8_t XmsInstalled = 0x80;
constexpr uint16_t XmsEntryQuery = 0x4310;
}  // namespace

void DetectXms(Morvel& m) {
  ManagerState& s = m.data().tsr;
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

void AllowXms(Morvel& m, bool allowed) { m.data().tsr.XmsAllowed = allowed ? 1 : 0; }

bool CanSwapToEms(Morvel&, uint16_t) { return false; }
bool CanSwapToXms(Morvel&, uint16_t) { return false; }
bool SetUpSwapping(Morvel&, FarPtr, std::string_view, std::string_view) { return false; }

namespace detail {

// Without a device the kernel never swaps: SwapActive stays 0, so the pop-up never asks the
// engine to move the image, and there is no swap file to check or storage to release.
bool SwapFileCheck(Kernel) { return true; }

void SwapIn(Kernel, Registers&) { throw machine::Fault("the kernel swapped in without a swapping engine"); }
void SwapOut(Kernel) { throw machine::Fault("the kernel swapped out without a swapping engine"); }

void ReleaseSwapStorage(Kernel k) {
  if (k.b().SwapActive == 1) throw machine::Fault("swap storage without a swapping engine");
}

}  // namespace detail

}  // namespace tsr
