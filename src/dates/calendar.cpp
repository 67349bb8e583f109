#include "dates/calendar.h"

namespace morvel::calendar {

namespace {
constexpr int MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int February = 2;
constexpr int MonthsInYear = 12;
constexpr int DaysInWeek = 7;
// 1 January 1980 was a Tuesday; the rule above matches the civil calendar from 1901 to 2099.
constexpr int32_t AnchorYear = 1980;
constexpr int AnchorWeekday = 2;

int32_t FloorDiv(int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

int DaysInMonth(int32_t month, int32_t year) {
  if (month < 1 || month > MonthsInYear) return 0;
  if (month == February && IsLeapYear(year)) return 29;
  return MonthDays[month - 1];
}

int32_t DayNumber(int32_t year, int32_t month, int32_t day) {
  // Leap years before `year`: 0, 4, 8 ... below it (negative years by the same rule).
  int32_t leapYearsBefore = FloorDiv(year + 3, 4);
  int32_t number = 365 * year + leapYearsBefore;
  for (int32_t m = 1; m < month && m <= MonthsInYear; ++m) number += DaysInMonth(m, year);
  return number + day;
}

int WeekdayOfDayNumber(int32_t dayNumber) {
  int32_t offset = (dayNumber - DayNumber(AnchorYear, 1, 1)) % DaysInWeek;
  return int((AnchorWeekday + offset + DaysInWeek) % DaysInWeek);
}

}  // namespace morvel::calendar
