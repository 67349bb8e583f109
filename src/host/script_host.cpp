#include "host/script_host.h"

#include "platform/machine/fault.h"

namespace host {

ScriptHost::ScriptHost(std::vector<ScriptItem> items, std::function<void()> snapshot)
    : items_(std::move(items)), snapshot_(std::move(snapshot)) {}

void ScriptHost::AddTicks(machine::Machine& m, uint64_t n) {
  m.AddTicks(uint32_t(n));
  ticks_ += n;
}

void ScriptHost::Await(machine::Machine& m, machine::WaitKind kind) {
  for (;;) {
    // The rest of a key first: the guest has taken the previous group, since it waits again.
    if (!paced_.Empty()) {
      if (!paced_.ReleaseDue(m, ticks_)) {
        // A program polling in a loop would poll many times in a tick of real time: it is
        // given that many looks at each state before the pause ends.
        if (kind == machine::WaitKind::KeyPoll && ++pollsWaited_ < PollsPerTick) return;
        pollsWaited_ = 0;
        if (std::optional<uint64_t> due = paced_.DueAt(); due && *due > ticks_) AddTicks(m, *due - ticks_);
        paced_.ReleaseDue(m, ticks_);
      }
      return;
    }
    if (next_ == items_.size()) throw machine::MachineStop{ScriptEndStatus};
    const ScriptItem& item = items_[next_++];
    switch (item.kind) {
      case ScriptItemKind::Key: paced_.Push(item.steps); break;
      case ScriptItemKind::Ticks:
        if (item.ticks == 0) break;
        AddTicks(m, item.ticks);
        return;
      case ScriptItemKind::Snap:
        if (snapshot_) snapshot_();
        break;
    }
  }
}

}  // namespace host
