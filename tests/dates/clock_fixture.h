#pragma once
#include <cstdint>

#include "dates/dates.h"
#include "platform/bios/bios.h"
#include "platform/machine/machine.h"
#include "start/morvel.h"

namespace morvel::testing {

// MORVEL's data segment on a bare machine with only the BIOS: enough for the procedures that
// work on shared state. The clock is a small INT 21h routine that answers Get Date only.
class MorvelFixture {
 public:
  static constexpr uint16_t DataSegment = 0x2000;
  static constexpr machine::FarPtr ClockRoutine{0x3000, 0x0000};

  MorvelFixture() : m(mach, DataSegment) {
    bios::InstallBios(mach);
    mach.memory().Fill(machine::FarPtr{DataSegment, 0}.Linear(), 0x10000, 0);
    mach.InstallRoutine(ClockRoutine, [this](machine::Registers& r) {
      if (r.ah() != 0x2A) return;
      r.cx = clock.year;
      r.dh(clock.month);
      r.dl(clock.day);
      r.al(clock.weekday);
    });
    mach.SetVector(0x21, ClockRoutine);
  }

  // Sets the system date and refreshes today's values from it.
  void SetToday(uint16_t year, uint8_t month, uint8_t day, uint8_t weekday) {
    clock = {year, month, day, weekday};
    RefreshToday(m);
  }

  struct Clock {
    uint16_t year = 1993;
    uint8_t month = 3;
    uint8_t day = 15;
    uint8_t weekday = 1;
  } clock;

  machine::Machine mach;
  Morvel m;
};

}  // namespace morvel::testing
