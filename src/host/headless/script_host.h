#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/key_script.h"
#include "host/keys/paced_queue.h"
#include "platform/machine/host_link.h"
#include "platform/machine/machine.h"

namespace host {

// The machine's outside world when a key script replaces the terminal: virtual time, read from
// the script one item at a time, so that the same script always gives the same screens.
//
// The script stands for a user who answers the program: each item is taken when the program
// waits or polls for a key with nothing queued, so keys never run ahead of the program and
// every key typed into a dialog reaches it. A key's scan code groups go one per wait, with
// their pacing ticks added before the next group.
//
// Time passes whatever the program does: at a poll point of a program that is busy (one that
// computes and polls, a DOS file service, each tick of a delay) a TICKS item is taken there,
// and from then on the keys after it are typed at the busy program's poll points too, as a
// user types while a program works, one scan code group per poll point. That lasts until the
// program waits for a key again or the script comes to a SNAP, which is taken only in a wait,
// once the program has drawn what it shows. Without a TICKS item before them, keys wait for
// the program to ask. A delay's own ticks pass at its poll points as the machine's virtual time
// (Machine::Delay).
//
// A DOS file service's poll point takes a TICKS item but types no key. The service takes no
// virtual time, so a key typed at each would run as far ahead as the code makes DOS calls: a
// resident copy that swaps to disk makes dozens in each exchange, one that swaps to expanded
// or extended memory none, and the keys after its hot key would reach the program under the
// pop-up, or be lost in the pop-up's own start, by the store it chose. So the keys typed
// after time given to a busy program go at the poll points of its own work and at its next
// request for a key, the same whatever DOS does meanwhile.
//
// When the script is used up and the program waits again, the machine stops with status 3.
class ScriptHost : public machine::HostLink {
 public:
  static constexpr int ScriptEndStatus = 3;
  // How many looks a polling program (or a busy one that is being typed at) has at each state
  // before a pause between two scan code groups ends.
  static constexpr uint32_t PollsPerTick = 8;

  // snapshot runs at each SNAP (the caller prints the screen); it may be empty.
  explicit ScriptHost(std::vector<ScriptItem> items, std::function<void()> snapshot = {});

  void Await(machine::Machine& m, machine::WaitKind kind) override;
  void Poll(machine::Machine& m) override;
  void ServicePoll(machine::Machine& m) override;
  void Bell() override { ++bells_; }
  void Notice(std::string_view text) override { notices_.emplace_back(text); }
  const std::vector<std::string>& Notices() const { return notices_; }

  uint32_t Bells() const { return bells_; }
  bool Finished() const { return next_ == items_.size() && paced_.Empty(); }

 private:
  // Where the script is read: a key wait, a key poll, a poll point of a busy program, or a DOS
  // file service's poll point, where only time is taken.
  enum class Look : uint8_t { KeyWait, KeyPoll, Busy, Service };
  void Advance(machine::Machine& m, Look look);
  bool NextIsTicks() const;

  std::vector<ScriptItem> items_;
  std::function<void()> snapshot_;
  size_t next_ = 0;
  PacedQueue paced_;
  uint32_t bells_ = 0;
  uint32_t pollsWaited_ = 0;  // polls that found the next paced group not yet due
  bool typingAhead_ = false;  // a TICKS item was taken at a busy program's poll point
  std::vector<std::string> notices_;
};

}  // namespace host
