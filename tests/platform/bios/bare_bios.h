#pragma once
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/machine/machine.h"

namespace bios_test {

// Power-on without the video part of the BIOS: every vector at the BIOS's IRET, then only the
// installers a test names.
inline void PointVectorsAtIret(machine::Machine& m) {
  m.memory().SetByte(bios::DummyIret, machine::IretOpcode);
  for (int n = 0; n < 256; ++n) m.SetVector(uint8_t(n), bios::DummyIret);
}

// The world outside, as small as the tests need: each Await hands over the next batch of scan
// codes (none left: the machine stops, as a finished key script does); bells and waits are
// counted. Poll points are counted too, and too many end the test instead of letting a wait
// that never gets its keys spin for ever.
class FakeHost : public machine::HostLink {
 public:
  static constexpr int PollLimit = 10000;

  void Await(machine::Machine& m, machine::WaitKind kind) override {
    awaits.push_back(kind);
    if (batches.empty()) throw machine::MachineStop{0};
    for (uint8_t b : batches.front()) m.QueueScanCode(b);
    batches.pop_front();
  }
  void Poll(machine::Machine&) override {
    if (++polls > PollLimit) throw std::runtime_error("the machine polled without end");
  }
  void Bell() override { ++bells; }

  std::deque<std::vector<uint8_t>> batches;
  std::vector<machine::WaitKind> awaits;
  int polls = 0;
  int bells = 0;
};

}  // namespace bios_test
