#pragma once
#include <cstdint>

namespace dos {

// A date as functions 2Ah and 2Bh take and give it.
struct Date {
  uint16_t year = 1994;
  uint8_t month = 1;
  uint8_t day = 1;
};

}  // namespace dos

// The system date and time as functions 2Ah-2Ch give them.
namespace dos::calendar {

constexpr uint16_t FirstYear = 1980;  // the range function 2Bh accepts
constexpr uint16_t LastYear = 2099;

bool Valid(Date d);
Date NextDay(Date d);
uint8_t Weekday(Date d);  // 0 = Sunday

struct Time {
  uint8_t hour, minute, second, hundredths;
};
// The BIOS tick count since midnight (18.2 per second) as a time of day.
Time FromTicks(uint32_t ticks);

}  // namespace dos::calendar
