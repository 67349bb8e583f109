#include "dates/calendar.h"

namespace morvel::calendar {

namespace {
constexpr int MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// The days of the months before each month of a common year, the 13th standing for the year's end.
constexpr int DaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int February = 2;
constexpr int MonthsInYear = 12;
constexpr int DaysInWeek = 7;
// 1 January 1980 was a Tuesday; the rule above matches the civil calendar from 1901 to 2099.
constexpr int32_t AnchorYear = 1980;
constexpr int AnchorWeekday = 2;

int32_t FloorDiv(int32_t a, int32_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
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
  // The months before `month`, of the year's twelve.
  int32_t monthsBefore = month < 1 ? 0 : month > MonthsInYear ? MonthsInYear : month - 1;
  number += DaysBefore[monthsBefore];
  if (monthsBefore >= February && IsLeapYear(year)) ++number;
  return number + day;
}

int WeekdayOfDayNumber(int32_t dayNumber) {
  int32_t offset = (dayNumber - DayNumber(AnchorYear, 1, 1)) % DaysInWeek;
  return int((AnchorWeekday + offset + DaysInWeek) % DaysInWeek);
}

}  // namespace morvel::calendar
