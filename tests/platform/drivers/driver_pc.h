#pragma once
#include <memory>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_fixture.h"
#include "platform/drivers/drivers.h"
#include "platform/machine/machine.h"

namespace drivers_test {

// A PC booted as the host boots it: BIOS, DOS on a temporary drive C:, then the drivers its
// settings ask for.
struct DriverPc {
  explicit DriverPc(machine::Config config = {}) : m(config) {
    bios::InstallBios(m);
    dos = std::make_unique<dos::Dos>(m, dos::Settings{.driveC = folder.path(), .date = {1994, 3, 15}});
    drivers::InstallDrivers(m, *dos);
  }

  dos_test::TempFolder folder;
  machine::Machine m;
  std::unique_ptr<dos::Dos> dos;
};

}  // namespace drivers_test
