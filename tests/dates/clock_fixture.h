#pragma once
#include <cstdint>

#include "dates/dates.h"
#include "platform/dos/interrupts.h"
#include "support/morvel_fixture.h"

namespace morvel::testing {

// MORVEL on a bare machine whose clock is a small INT 21h routine that answers Get Date only:
// enough for the procedures that work on shared state.
class MorvelWithClock : public testing_support::MorvelOnBareMachine {
 public:
  static constexpr machine::FarPtr ClockRoutine{0x9000, 0x0000};
  static constexpr uint8_t GetDate = 0x2A;

  struct Clock {
    uint16_t year = 1993;
    uint8_t month = 3;
    uint8_t day = 15;
    uint8_t weekday = 1;
  };

  MorvelWithClock() {
    mach.InstallRoutine(ClockRoutine, [this](machine::Registers& r) {
      if (r.ah() != GetDate) return;
      r.cx = clock.year;
      r.dh(clock.month);
      r.dl(clock.day);
      r.al(clock.weekday);
    });
    mach.SetVector(dos::DosInt, ClockRoutine);
  }

  // Sets the system date and refreshes today's values from it.
  void SetToday(uint16_t year, uint8_t month, uint8_t day, uint8_t weekday) {
    clock = {year, month, day, weekday};
    RefreshToday(m);
  }

  Clock clock;
};

}  // namespace morvel::testing
