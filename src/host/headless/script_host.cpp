#include "host/headless/script_host.h"

#include "platform/machine/fault.h"

namespace host {

ScriptHost::ScriptHost(std::vector<ScriptItem> items, std::function<void()> snapshot)
    : items_(std::move(items)), snapshot_(std::move(snapshot)) {}

bool ScriptHost::NextIsTicks() const {
  return paced_.Empty() && next_ < items_.size() && items_[next_].kind == ScriptItemKind::Ticks;
}

void ScriptHost::Await(machine::Machine& m, machine::WaitKind kind) {
  typingAhead_ = false;  // the program asks again: from here on its waits take the keys
  Advance(m, kind == machine::WaitKind::KeyPoll ? Look::KeyPoll : Look::KeyWait);
}

void ScriptHost::Poll(machine::Machine& m) {
  // A byte still in the keyboard controller goes first; a program that waits is fed by Await.
  if (m.ScanCodeQueued()) return;
  if (typingAhead_ || NextIsTicks()) Advance(m, Look::Busy);
}

void ScriptHost::ServicePoll(machine::Machine& m) {
  // Time only: the rest of a key under way, and the keys after it, go at the program's own poll
  // points or when it asks.
  if (NextIsTicks()) Advance(m, Look::Service);
}

void ScriptHost::Advance(machine::Machine& m, Look look) {
  bool polling = look != Look::KeyWait;
  bool busy = look == Look::Busy || look == Look::Service;
  for (;;) {
    // The rest of a key first: the machine has taken the previous group.
    if (!paced_.Empty()) {
      if (!paced_.ReleaseDue(m, m.TicksPassed())) {
        // A program polling in a loop would poll many times in a tick of real time: it is
        // given that many looks at each state before the pause ends.
        if (polling && ++pollsWaited_ < PollsPerTick) return;
        pollsWaited_ = 0;
        if (std::optional<uint64_t> due = paced_.DueAt(); due && *due > m.TicksPassed()) {
          m.AddTicks(uint32_t(*due - m.TicksPassed()));
        }
        paced_.ReleaseDue(m, m.TicksPassed());
      }
      return;
    }
    if (next_ == items_.size()) {
      if (busy) return;  // only a wait for a key that never comes ends the machine
      throw machine::MachineStop{ScriptEndStatus};
    }
    const ScriptItem& item = items_[next_];
    if (look == Look::Service && item.kind != ScriptItemKind::Ticks) return;
    if (look == Look::Busy && item.kind == ScriptItemKind::Snap) {
      typingAhead_ = false;  // the screen is printed once the program waits
      return;
    }
    ++next_;
    switch (item.kind) {
      case ScriptItemKind::Key:
        if (LacksCode(item.key)) Bell();
        paced_.Push(item.steps);
        break;
      case ScriptItemKind::Ticks:
        if (busy) typingAhead_ = true;
        if (item.ticks == 0) break;
        m.AddTicks(item.ticks);
        return;
      case ScriptItemKind::Snap:
        if (snapshot_) snapshot_();
        break;
    }
  }
}

}  // namespace host
