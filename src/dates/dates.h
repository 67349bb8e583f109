#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "datasegment/date_state.h"
#include "dates/calendar.h"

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
// The day number (calendar::DayNumber) of the fields ReadDateFields takes from any date text.
int32_t DayNumberOfFields(std::string_view date, DateOrder order);
// The same answer for every text, a stored date (digits in all three fields) read in place: a
// listing takes one for every record of the event file.
[[gnu::always_inline]] inline int32_t DayNumberOfDate(std::string_view date, DateOrder order) {
  constexpr size_t Length = 10;  // positions 1-10: two fields of 2 digits and a year of 4
  if (date.size() < Length) return DayNumberOfFields(date, order);
  // Positions 1-8 and 9-10 as two words, every byte checked at once: a byte is a digit when its
  // high nibble is 3 and adding 6 leaves it there. Positions 3 and 6 are never examined, so they
  // count as '0'. The masks read the same from either end, so the byte order does not matter.
  constexpr uint64_t Fields = 0xFFFF'00FF'FF00'FFFF;
  constexpr uint64_t Zeros = 0x3030'3030'3030'3030, HighNibbles = 0xF0F0'F0F0'F0F0'F0F0;
  constexpr uint64_t Sixes = 0x0606'0606'0606'0606;
  uint64_t head;
  uint16_t tail;
  std::memcpy(&head, date.data(), sizeof head);
  std::memcpy(&tail, date.data() + sizeof head, sizeof tail);
  head = (head & Fields) | (Zeros & ~Fields);
  bool digits = (head & HighNibbles) == Zeros && ((head + Sixes) & HighNibbles) == Zeros &&
                (tail & 0xF0F0) == 0x3030 && ((tail + 0x0606) & 0xF0F0) == 0x3030;
  if (!digits) return DayNumberOfFields(date, order);
  auto digit = [&](size_t pos) { return int32_t(uint8_t(date[pos - 1]) - '0'); };
  int32_t first = digit(1) * 10 + digit(2);
  int32_t second = digit(4) * 10 + digit(5);
  int32_t year = ((digit(7) * 10 + digit(8)) * 10 + digit(9)) * 10 + digit(10);
  bool monthFirst = order == DateOrder::MonthFirst;
  return calendar::DayNumber(year, monthFirst ? first : second, monthFirst ? second : first);
}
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
inline bool InListWindow(const DateState& s, int32_t distance, ListView view) {
  switch (view) {
    case ListView::Coming: return s.ListFloor <= distance && distance <= s.DaysNotice;
    case ListView::Past: return s.DaysNotice <= distance && distance <= 0;
    case ListView::All: return true;
  }
  return false;
}

}  // namespace morvel
