/*
 * Counts ticks given in one total that only grows, so ticks given ahead are withheld later until
 * the clock passes that total.
 */
#include "host/guest_clock.h"

namespace host {

uint64_t GuestClock::TakeOwed(uint64_t real) {
  if (real <= given_) return 0;
  uint64_t owed = real - given_;
  given_ = real;
  return owed;
}

uint64_t GuestClock::TakeAhead(uint64_t due, uint64_t real) {
  if (due <= given_ || due > real + MostAhead) return 0;
  uint64_t ahead = due - given_;
  given_ = due;
  return ahead;
}

void GuestClock::Watched(bool screenChanged) {
  if (screenChanged) quietFrom_ = given_;
}

}  // namespace host
