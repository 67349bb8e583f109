/*
 * Push splits a key event into groups, and repeated ReleaseDue calls hand them to the machine one
 * by one, each after the last was taken and, unless waived, its pause has run.
 */
#include "host/keys/paced_queue.h"

namespace host {

bool PacedQueue::Push(const std::vector<ScanStep>& steps, bool storesKey, uint64_t tag) {
  if (storesKey && Full()) return false;
  size_t before = groups_.size();
  for (const ScanStep& step : steps) {
    if (!step.bytes.empty()) groups_.push_back({step, false, tag});
  }
  if (groups_.size() > before) groups_.back().endsEvent = true;
  // An event of empty steps takes no slot: with no group to carry endsKey, keys_ would never come
  // down again.
  if (storesKey && groups_.size() > before) {
    groups_.back().endsKey = true;
    ++keys_;
  }
  return true;
}

bool PacedQueue::ReleaseDue(machine::Machine& m, uint64_t ticksNow, bool pausesHeld) {
  if (outstanding_) {
    if (m.ScanCodeQueued()) return false;
    outstanding_ = false;
    // With a pause of 2, a group found taken at tick 10 lets the next go at 12.
    dueAt_ = ticksNow + lastPause_;
  }
  if (groups_.empty() || (pausesHeld && ticksNow < dueAt_)) return false;
  const Group& next = groups_.front();
  Released released{next.tag, {}, next.endsEvent};
  for (uint8_t byte : next.step.bytes) {
    uint64_t serial = m.QueueScanCode(byte);
    if (byte < BreakBit) released.makeSerials.push_back(serial);
  }
  if (next.tag != 0) released_.push_back(std::move(released));
  // Copied before pop_front destroys the group that next refers to.
  lastPause_ = next.step.pauseTicksAfter;
  if (next.endsKey) --keys_;
  outstanding_ = true;
  groups_.pop_front();
  return true;
}

std::optional<uint64_t> PacedQueue::DueAt() const {
  if (groups_.empty() || outstanding_) return std::nullopt;
  return dueAt_;
}

}  // namespace host
