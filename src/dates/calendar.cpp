#include "dates/calendar.h"

namespace morvel::calendar {

namespace {
constexpr int MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
using detail::February;
using detail::MonthsInYear;
constexpr int DaysInWeek = 7;
// 1 January 1980 was a Tuesday; the rule above matches the civil calendar from 1901 to 2099.
constexpr int32_t AnchorYear = 1980;
constexpr int AnchorWeekday = 2;
}  // namespace

int DaysInMonth(int32_t month, int32_t year) {
  if (month < 1 || month > MonthsInYear) return 0;
  if (month == February && IsLeapYear(year)) return 29;
  return MonthDays[month - 1];
}

int WeekdayOfDayNumber(int32_t dayNumber) {
  int32_t offset = (dayNumber - DayNumber(AnchorYear, 1, 1)) % DaysInWeek;
  return int((AnchorWeekday + offset + DaysInWeek) % DaysInWeek);
}

}  // namespace morvel::calendar
