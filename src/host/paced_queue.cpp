#include "host/paced_queue.h"

namespace host {

void PacedQueue::Push(const std::vector<ScanStep>& steps) {
  for (const ScanStep& step : steps) {
    if (!step.bytes.empty()) groups_.push_back(step);
  }
}

bool PacedQueue::ReleaseDue(machine::Machine& m, uint64_t ticksNow) {
  if (outstanding_) {
    if (m.ScanCodeQueued()) return false;
    outstanding_ = false;
    dueAt_ = ticksNow + lastPause_;
  }
  if (groups_.empty() || ticksNow < dueAt_) return false;
  const ScanStep& next = groups_.front();
  for (uint8_t byte : next.bytes) m.QueueScanCode(byte);
  lastPause_ = next.pauseTicksAfter;
  outstanding_ = true;
  groups_.pop_front();
  return true;
}

std::optional<uint64_t> PacedQueue::DueAt() const {
  if (groups_.empty() || outstanding_) return std::nullopt;
  return dueAt_;
}

}  // namespace host
