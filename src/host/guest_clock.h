#pragma once
#include <cstdint>
#include <optional>

namespace host {

// The guest's timer ticks against the host's clock, in real time. The guest is given every
// tick the clock has made, always all of them before anything else (a key, a group of scan
// codes): it never sees a key earlier in its time than the key came.
//
// Two freedoms keep the host asleep and quick, and neither changes the order of ticks and keys
// the guest sees:
// - A guest that waits for a key with its screen unchanged for QuietTicks is dozing: the ticks
//   wake nobody, and what the clock made comes as one burst when the wait wakes for something
//   else, or after DozeTicks at the latest, so that a screen that does show time (a clock some
//   program draws) is seen to change and brings back a wake-up a tick.
// - A guest that polls may be given the ticks a paced group of scan codes still waits for at
//   once, up to MostAhead ahead of the clock; the clock's next ticks are then withheld until it
//   has caught up, so over any stretch of time the guest is given as many ticks as passed.
// No I/O: the host reads its clock and tells the ticks it counts.
class GuestClock {
 public:
  // About a second of an unchanged screen before a waiting guest dozes.
  static constexpr uint64_t QuietTicks = 18;
  // The longest a dozing wait sleeps between two looks at the screen: 1.1 s.
  static constexpr uint64_t DozeTicks = 20;
  // A chord of three modifiers around a key has six paced pauses; a little more than that.
  static constexpr uint64_t MostAhead = 8;

  // Ticks given so far, the ones given ahead included.
  uint64_t Given() const { return given_; }
  // How far the guest's time is ahead of the clock's `real` ticks.
  uint64_t Ahead(uint64_t real) const { return given_ > real ? given_ - real : 0; }

  // The ticks owed now that the clock has made `real`: all of them at once, none while the
  // guest's time is ahead. They count as given.
  uint64_t TakeOwed(uint64_t real);
  // A guest that polls waits for a paced group due at tick `due`: the ticks to give it now, ahead
  // of the clock, so that the group may go at once; 0 when the group needs none or would take
  // the guest's time more than MostAhead ahead. They count as given.
  uint64_t TakeAhead(uint64_t due, uint64_t real);

  // The guest waits for a key, having drawn all it will: its screen changed since the last
  // wait, or not.
  void Watched(bool screenChanged);
  // Whether the ticks may pass without waking the wait.
  bool Dozing() const { return given_ >= quietFrom_ + QuietTicks; }
  // The tick at which a wait must wake to give the guest its time: the next, or while dozing
  // the end of the doze.
  uint64_t WakeTick() const { return given_ + (Dozing() ? DozeTicks : 1); }

 private:
  uint64_t given_ = 0;
  uint64_t quietFrom_ = 0;  // the tick count when the screen last changed
};

}  // namespace host
