#include "platform/drivers/drivers.h"

#include "platform/drivers/ems.h"
#include "platform/drivers/mouse.h"
#include "platform/drivers/network_shell.h"
#include "platform/drivers/xms.h"

namespace drivers {

namespace {
constexpr uint32_t Linear(uint16_t segment) {
  return uint32_t(segment) * 16;
}
}  // namespace

// The blocks of upper memory do not overlap, and stay clear of the page frame.
static_assert(Linear(MouseSegment) + sizeof(MouseBlock) <= Linear(NetworkShellSegment));
static_assert(Linear(NetworkShellSegment) + sizeof(NetworkShellBlock) <= Linear(XmsSegment));
static_assert(Linear(XmsSegment) + sizeof(XmsBlock) <= Linear(EmsSegment));
static_assert(Linear(EmsSegment) + sizeof(EmsBlock) <= Linear(EmsFrameSegment));

void InstallDrivers(machine::Machine& m, dos::Dos& dos) {
  if (m.config().mouseDriver) {
    InstallMouseDriver(m);
  } else {
    m.SetVector(MouseVector, {});
  }
  if (m.config().networkShell) InstallNetworkShell(m);
  // The extended memory driver first, then the expanded memory manager, as CONFIG.SYS loads them.
  InstallXmsDriver(m);
  InstallEmsDriver(m, dos);
}

}  // namespace drivers
