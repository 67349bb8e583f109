// The extended-memory store's set-up: a driver found at program start, allowed for the install,
// and a block with room for two copies of the image (XmsBlockKb).
#include "platform/runtime/interrupts.h"
#include "resident/kernel/driver_calls.h"
#include "resident/kernel/swap_store.h"
#include "resident/manager/store_setup.h"
#include "resident/manager/swap_setup.h"

namespace resident {

using machine::Registers;
namespace xms_fn = rt::xms_fn;

void DetectXms(Morvel& m) {
  ManagerState& s = m.data().manager;
  s.xmsEntry = {};
  Registers r;
  r.ax = xms_fn::InstalledQuery;
  m.machine().Interrupt(rt::MultiplexInt, r);
  if (r.al() != xms_fn::Installed) return;
  Registers entry;
  entry.ax = xms_fn::EntryQuery;
  m.machine().Interrupt(rt::MultiplexInt, entry);
  s.xmsEntry = {entry.es, entry.bx};
}

void AllowXms(Morvel& m, bool allowed) {
  m.data().manager.XmsAllowed = allowed ? 1 : 0;
}

bool CanSwapToXms(Morvel& m, uint16_t paragraphs) {
  ManagerState& s = m.data().manager;
  if (!s.XmsAllowed || s.xmsEntry.IsNull()) return false;
  if (CanSwapToEms(m, paragraphs)) return false;
  Registers free = driver_call::Xms(m.machine(), s.xmsEntry, xms_fn::QueryFree);
  if (free.ax == 0) return false;
  int64_t size = setup::AreaBytes(m, paragraphs);
  if (size <= 0) return false;
  return free.ax >= detail::XmsBlockKb(uint32_t(size));
}

bool setup::TakeXms(Morvel& m, KernelBlock& b) {
  FarPtr entry = m.data().manager.xmsEntry;
  Registers allocate;
  allocate.dx = detail::XmsBlockKb(b.SwapSize);
  allocate = driver_call::Xms(m.machine(), entry, xms_fn::Allocate, allocate);
  if (allocate.ax != xms_fn::Success) return false;
  b.storeSize = detail::XmsBlockKb(b.SwapSize);
  b.storeHandle = allocate.dx;
  b.swapModes = swap_mode::Xms;
  b.xmsEntry = entry;
  return true;
}

}  // namespace resident
