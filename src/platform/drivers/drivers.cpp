#include "platform/drivers/drivers.h"

#include "platform/drivers/mouse.h"
#include "platform/drivers/network_shell.h"

namespace drivers {

void InstallDrivers(machine::Machine& m) {
  if (m.config().mouseDriver) {
    InstallMouseDriver(m);
  } else {
    m.SetVector(MouseVector, {});
  }
  if (m.config().networkShell) InstallNetworkShell(m);
}

}  // namespace drivers
