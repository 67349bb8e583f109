#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_script.h"
#include "host/paced_queue.h"
#include "platform/machine/host_link.h"
#include "platform/machine/machine.h"

namespace host {

// The machine's outside world when a key script replaces the terminal: virtual time. The
// script is consumed only while the guest waits or polls for a key with nothing queued, one
// item at a time, so it never runs ahead of the program. A key's scan code groups go one per
// wait, with their pacing ticks added before the next group. When the script is used up and
// the guest waits again, the machine stops with status 3.
class ScriptHost : public machine::HostLink {
 public:
  static constexpr int ScriptEndStatus = 3;
  static constexpr uint32_t PollsPerTick = 8;

  // snapshot runs at each SNAP (the caller prints the screen); it may be empty.
  explicit ScriptHost(std::vector<ScriptItem> items, std::function<void()> snapshot = {});

  void Await(machine::Machine& m, machine::WaitKind kind) override;
  void Bell() override { ++bells_; }
  void Notice(std::string_view text) override { notices_.emplace_back(text); }
  const std::vector<std::string>& Notices() const { return notices_; }

  uint32_t Bells() const { return bells_; }
  // Virtual time: the ticks this host has added to the machine.
  uint64_t Ticks() const { return ticks_; }
  bool Finished() const { return next_ == items_.size() && paced_.Empty(); }

 private:
  void AddTicks(machine::Machine& m, uint64_t n);

  std::vector<ScriptItem> items_;
  std::function<void()> snapshot_;
  size_t next_ = 0;
  PacedQueue paced_;
  uint64_t ticks_ = 0;
  uint32_t bells_ = 0;
  uint32_t pollsWaited_ = 0;  // key polls that found the next paced group not yet due
  std::vector<std::string> notices_;
};

}  // namespace host
