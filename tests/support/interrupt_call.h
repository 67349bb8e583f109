#pragma once
#include <cstdint>

#include "platform/machine/machine.h"

namespace testing_support {

// INT n through the live vector, as a program calls it, with the registers given by name
// ({.ax = 0x3D02, .dx = 0x0100}, the rest zero); the registers as the service leaves them.
inline machine::Registers Int(machine::Machine& m, uint8_t n, machine::Registers r) {
  m.Interrupt(n, r);
  return r;
}

}  // namespace testing_support
