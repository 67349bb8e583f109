#pragma once
#include <cstdint>
#include <string_view>

#include "datasegment/date_state.h"

namespace morvel {

class Morvel;

// The three views of the event list.
enum class ListView : uint8_t { Coming, Past, All };

// The fields of a date text (a record's date, DateBuffer, TodayText) as every reader takes them:
// by position, in the visit's order.
struct DateFields {
  int32_t month;
  int32_t day;
  int32_t year;
  bool numbers;  // all three fields are decimal numbers (a field that is not reads as 0)
};
DateFields ReadDateFields(std::string_view date, DateOrder order);
// The date rule of ValidateDate on any text, without touching the shared values.
bool IsValidDate(std::string_view date, DateOrder order);

// "Sun" .. "Sat" for 0 = Sunday .. 6 = Saturday.
std::string_view WeekdayNameOf(int weekday);

// Completes the text the user typed in DateBuffer to the 10-character layout where it can, then
// ValidateDate; rings the bell when the result is not a date.
void NormalizeDate(Morvel& m);
// Sets DateInvalid for the text in DateBuffer; changes nothing else.
void ValidateDate(Morvel& m);
// Sets WeekdayNumber and WeekdayName for DateBuffer; today's weekday when it is not a date.
void WeekdayOfDate(Morvel& m);
// The DOS clock's date (INT 21h function 2Ah); weekday 0 = Sunday .. 6 = Saturday.
struct ClockDate {
  int32_t year;
  int32_t month;
  int32_t day;
  uint8_t weekday;
};
ClockDate ReadClock(Morvel& m);
// Today's texts, weekday name and year text, from the DOS clock.
void RefreshToday(Morvel& m);
// Days from TodayText to DateBuffer: 0 today, 1 tomorrow, -1 yesterday.
int32_t DayDistance(Morvel& m);
// The day number DayDistance counts from (of TodayText), and DayDistance with it given: a walk
// through many records takes today's number once.
int32_t TodayDayNumber(Morvel& m);
int32_t DayDistanceFrom(Morvel& m, int32_t today);
// Whether an event at that distance is listed in the view.
bool InListWindow(Morvel& m, int32_t distance, ListView view);

}  // namespace morvel
