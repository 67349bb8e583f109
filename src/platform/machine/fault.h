#pragma once
#include <stdexcept>
#include <string>

namespace machine {

// Something a real PC would have crashed on: a call into memory with no code, a structure past
// the top of memory. It ends the machine; tests catch it to see the fault.
struct Fault : std::runtime_error {
  explicit Fault(const std::string& what) : std::runtime_error(what) {}
};

// The machine stops: its first program ended, or headless, the key script ran out while the
// guest waited for a key. The host turns the status into the process's exit status.
struct MachineStop {
  int exitStatus;
};

}  // namespace machine
