#pragma once
#include <cstdint>

#include "platform/runtime/strings.h"

namespace morvel {

// Which of the two date fields comes first in every date of a visit; the event file does not
// record it.
enum class DateOrder : uint8_t { MonthFirst = 0, DayFirst = 1 };

#pragma pack(push, 1)
// The shared date values of a visit.
struct DateState {
  DateOrder dateOrder;    // the visit's DateOrder (the type has the name), fixed when it starts
  uint8_t DateInvalid;    // 1: the last ValidateDate / NormalizeDate found no date
  uint8_t WeekdayNumber;  // 0 = Sunday .. 6 = Saturday, of the last WeekdayOfDate
  rt::Str<3> WeekdayName;
  rt::Str<10> TodayText;      // "/" separators, in the visit's order
  rt::Str<10> TodayTextDash;  // the same date with "-"
  rt::Str<10> TodayTextDot;   // the same date with "."
  rt::Str<3> TodayName;
  rt::Str<4> TodayYearText;  // positions 7-10 of TodayText
  int16_t ListFloor;         // the near end of the coming view: -2, -1 or 0
  int16_t DaysNotice;        // the far end of the listed range; negative for the past view

  // Our own:
  uint8_t todayWeekday;  // the DOS clock's day of week at the last RefreshToday, 0 = Sunday
};
#pragma pack(pop)
static_assert(sizeof(DateState) == 54);

}  // namespace morvel
