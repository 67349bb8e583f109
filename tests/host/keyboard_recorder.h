#pragma once
#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace host::testing {

// A bare machine's keyboard and timer interrupts, as small as a test needs: INT 09h reads port
// 60h and records the byte with the tick count and the guest's wait number; both handlers send
// the EOI so the next interrupt can come.
struct KeyboardRecorder {
  struct Delivery {
    uint8_t byte;
    uint64_t tick;  // timer ticks delivered before the byte
    int wait;       // the guest's wait during which it came
    bool operator==(const Delivery&) const = default;
  };

  explicit KeyboardRecorder(machine::Machine& machine) : m(machine) {
    constexpr machine::FarPtr TimerHandler{0xF000, 0x3000};
    constexpr machine::FarPtr KeyboardHandler{0xF000, 0x2000};
    m.InstallRoutine(TimerHandler, [this](machine::Registers&) {
      m.Out(machine::port::PicCommand, machine::Pic::EndOfInterrupt);
    });
    m.InstallRoutine(KeyboardHandler, [this](machine::Registers&) {
      deliveries.push_back({m.In(machine::port::KeyboardData), m.TicksDelivered(), waits});
      m.Out(machine::port::PicCommand, machine::Pic::EndOfInterrupt);
    });
    m.SetVector(0x08, TimerHandler);
    m.SetVector(0x09, KeyboardHandler);
  }

  // The guest waits for keys until the machine stops; gives the stop's status.
  int WaitUntilStopped(int maxWaits = 1000) {
    try {
      for (; waits < maxWaits; ++waits) m.WaitForKey();
    } catch (const machine::MachineStop& stop) {
      return stop.exitStatus;
    }
    return -1;  // never stopped
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> bytes;
    for (const Delivery& d : deliveries) bytes.push_back(d.byte);
    return bytes;
  }

  machine::Machine& m;
  std::vector<Delivery> deliveries;
  int waits = 0;
};

}  // namespace host::testing
