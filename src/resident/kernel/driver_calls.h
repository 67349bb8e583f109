#pragma once
// The memory managers' services that the kernel's stores and the manager's set-up call:
// expanded memory through INT 67h, extended memory through its driver's far entry.
#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/runtime/interrupts.h"

namespace resident::driver_call {

using machine::FarPtr;
using machine::Machine;
using machine::Registers;

inline Registers Ems(Machine& m, uint8_t function, Registers r = {}) {
  r.ah(function);
  m.Interrupt(rt::EmsInt, r);
  return r;
}

inline Registers Xms(Machine& m, FarPtr entry, uint8_t function, Registers r = {}) {
  r.ah(function);
  m.Call(entry, r);
  return r;
}

}  // namespace resident::driver_call
