#pragma once
#include <chrono>
#include <optional>
#include <vector>

#include "host/guest/options.h"

namespace host {

// The times of day at which the host presses the hot key for the user over the shell
// (--pop-up-at), each once a day by the wall clock in local time: a time that has come is
// next due on the day after the one it came on, however long the machine slept past it (a
// laptop's lid, a suspended session), so a late wake presses once, not once per day missed.
class PopUpSchedule {
 public:
  using WallClock = std::chrono::system_clock;

  // Each time is first due at its next coming at or after start (today's, or tomorrow's once
  // today's has passed).
  PopUpSchedule(const std::vector<TimeOfDay>& times, WallClock::time_point start);

  // The earliest time still to come; none when there are no times.
  std::optional<WallClock::time_point> NextDue() const;
  // Whether any time has come by now; each that has is moved to its next coming after now.
  bool TakeDue(WallClock::time_point now);

  // The wall clock as the schedule reads it: moved by $MORVEL_POP_UP_CLOCK_OFFSET seconds when
  // that is set, so that the tests can have a time of day come a few seconds after the start.
  static WallClock::time_point Now();

 private:
  struct Entry {
    TimeOfDay at;
    WallClock::time_point due;
  };
  std::vector<Entry> entries_;
};

// The first moment at or after `from` whose local time of day is `at` (its minute's first
// second). Where a clock change skips that time on a day, the moment the clock reads it after
// the change.
PopUpSchedule::WallClock::time_point NextComing(TimeOfDay at, PopUpSchedule::WallClock::time_point from);

}  // namespace host
