#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "host/scancodes.h"
#include "platform/machine/machine.h"

namespace host {

// Scan code groups on their way to the keyboard port, released one at a time: a group goes to
// the machine only once the machine has delivered every byte of the group before it and that
// group's pause has passed. The pause is counted from the first call that finds the previous
// group taken, so the guest has had the time to see each state, however long it kept the
// bytes waiting. The clock is the caller's: timer ticks in real time, or virtual ticks.
class PacedQueue {
 public:
  void Push(const std::vector<ScanStep>& steps);
  bool Empty() const { return groups_.empty(); }

  // Queues the next group on the machine when its turn has come; true when it did.
  bool ReleaseDue(machine::Machine& m, uint64_t ticksNow);
  // The tick from which the next group may go. Nothing while no group waits, or while the
  // machine may still hold bytes of the last one (a ReleaseDue call finds that out).
  std::optional<uint64_t> DueAt() const;

 private:
  std::deque<ScanStep> groups_;
  bool outstanding_ = false;  // the last group released may still be in the machine's queue
  uint32_t lastPause_ = 0;    // that group's pause
  uint64_t dueAt_ = 0;
};

}  // namespace host
