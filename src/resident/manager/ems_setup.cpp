// The expanded-memory store's set-up: a manager that answers as one (its device EMMXXXX0 opens
// as a ready local device), a page frame, and pages enough for the image.
#include <cstring>

#include "platform/runtime/interrupts.h"
#include "resident/kernel/dos_calls.h"
#include "resident/kernel/driver_calls.h"
#include "resident/kernel/kernel.h"
#include "resident/manager/store_setup.h"
#include "resident/manager/swap_setup.h"
#include "resident/manager/tsr_manager.h"

namespace resident {

namespace {

using driver_call::Ems;
using machine::Machine;
using machine::Registers;
namespace dos_fn = rt::dos_fn;
namespace ems_fn = rt::ems_fn;

// A count or a handle that cannot be a true one: a call that left it so failed.
constexpr uint16_t FailedCount = 0xFFFF;

uint16_t EmsPagesFor(uint32_t bytes) {
  return uint16_t((bytes + ems_fn::PageBytes - 1) / ems_fn::PageBytes);
}

// The device EMMXXXX0 answers as an expanded memory manager does.
bool EmsPresent(Morvel& m) {
  Machine& mach = m.machine();
  FarPtr handler = dos_call::GetVector(mach, rt::EmsInt);
  if (handler.IsNull() || m.memory().Byte(handler) == machine::IretOpcode) return false;
  ManagerState& s = m.data().manager;
  std::memcpy(s.emsDeviceName, "EMMXXXX0", sizeof s.emsDeviceName);
  Registers open;
  open.ax = rt::Ax(dos_fn::Open, dos_fn::ReadWriteAccess);
  FarPtr name = m.AddressOf(s.emsDeviceName);
  open.ds = name.seg;
  open.dx = name.off;
  open = dos_call::Call(mach, open);
  if (open.Carry()) return false;
  uint16_t handle = open.ax;
  auto ioctl = [&](uint8_t sub) {
    Registers r;
    r.ah(dos_fn::Ioctl);
    r.al(sub);
    r.bx = handle;
    return dos_call::Call(mach, r);
  };
  bool present = false;
  Registers info = ioctl(dos_fn::DeviceInfo);
  if (!info.Carry() && (info.dx & dos_fn::IsDevice)) {
    Registers status = ioctl(dos_fn::OutputStatus);
    if (!status.Carry() && status.al() != 0) {
      present = true;
      if (Kernel(m).dosVersion >= dos_version::Dos3_10) {
        Registers remote = ioctl(dos_fn::HandleRemote);
        if (!remote.Carry() && (remote.dx & dos_fn::IsRemote)) present = false;
      }
    }
  }
  dos_call::CloseHandle(mach, handle);
  return present;
}

// The page frame's segment; 0 when the manager gives none.
uint16_t EmsPageFrame(Machine& m) {
  Registers r = Ems(m, ems_fn::PageFrame);
  return r.ah() == ems_fn::Ok ? r.bx : 0;
}

}  // namespace

bool CanSwapToEms(Morvel& m, uint16_t paragraphs) {
  if (!EmsPresent(m)) return false;
  if (EmsPageFrame(m.machine()) == 0) return false;
  int64_t size = setup::AreaBytes(m, paragraphs);
  if (size <= 0) return false;
  Registers counts = Ems(m.machine(), ems_fn::PageCounts);
  // A failed count call leaves nothing to count on.
  if (counts.ah() != ems_fn::Ok || counts.bx == FailedCount) return false;
  return counts.bx >= EmsPagesFor(uint32_t(size));
}

bool setup::TakeEms(Morvel& m, KernelBlock& b) {
  b.pageFrame = EmsPageFrame(m.machine());
  if (b.pageFrame == 0) return false;
  b.storeSize = EmsPagesFor(b.SwapSize);
  Registers allocate;
  allocate.bx = b.storeSize;
  allocate = Ems(m.machine(), ems_fn::Allocate, allocate);
  // The manager leaves DX alone when it refuses: its status is the answer.
  if (allocate.ah() != ems_fn::Ok || allocate.dx == FailedCount) return false;
  b.storeHandle = allocate.dx;
  b.swapModes = swap_mode::Ems;
  return true;
}

}  // namespace resident
