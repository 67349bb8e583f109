#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "host/keys/scancodes.h"
#include "platform/machine/machine.h"

namespace host {

// Scan code groups on their way to the keyboard port, released one at a time: a group goes to
// the machine only once the machine has delivered every byte of the group before it and that
// group's pause has passed. The pause is counted from the first call that finds the previous
// group taken, so the guest has had the time to see each state, however long it kept the
// bytes waiting. The clock is the caller's: timer ticks in real time, or virtual ticks.
//
// Like the BIOS's buffer, the queue holds at most KeyCapacity keys that type something. A
// modifier going down or up and a key coming up are never refused, so the shift state the
// guest ends up with is always the keyboard's.
class PacedQueue {
 public:
  static constexpr size_t KeyCapacity = 15;

  // Queues the groups of one key event. storesKey: the key types something (it takes a slot in
  // the BIOS's buffer) and counts against KeyCapacity until its last group has gone. False, and
  // nothing queued, when that many keys already wait.
  // tag: the caller's name for the event, handed back with its bytes in Released.
  bool Push(const std::vector<ScanStep>& steps, bool storesKey = false, uint64_t tag = 0);
  bool Empty() const { return groups_.empty(); }
  bool Full() const { return keys_ >= KeyCapacity; }

  // Queues the next group on the machine when its turn has come; true when it did. With
  // pausesHeld false no pause is waited for: the guest blocks in a key wait and cannot look at
  // the shift state between two groups anyway.
  bool ReleaseDue(machine::Machine& m, uint64_t ticksNow, bool pausesHeld = true);
  // The tick from which the next group may go. Nothing while no group waits, or while the
  // machine may still hold bytes of the last one (a ReleaseDue call finds that out).
  std::optional<uint64_t> DueAt() const;

  // A group gone to the machine: the serial numbers the machine gave its make codes (the bytes
  // of a key going down), and whether it was its event's last group.
  struct Released {
    uint64_t tag;
    std::vector<uint64_t> makeSerials;
    bool last;
  };
  // The groups released since the last call, in order; kept only for tagged events.
  std::vector<Released> TakeReleased() { return std::exchange(released_, {}); }

 private:
  struct Group {
    ScanStep step;
    bool endsKey;  // the last group of a key counted against KeyCapacity
    uint64_t tag = 0;
    bool endsEvent = false;
  };

  std::deque<Group> groups_;
  size_t keys_ = 0;
  bool outstanding_ = false;  // the last group released may still be in the machine's queue
  uint32_t lastPause_ = 0;    // that group's pause
  uint64_t dueAt_ = 0;
  std::vector<Released> released_;
};

}  // namespace host
