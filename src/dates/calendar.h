#pragma once
#include <cstdint>

namespace morvel::calendar {

// MORVEL's calendar rule, the same for every year from 0 on: every year divisible by 4 is a
// leap year, with no century exception (1900 and 2100 are leap years).
constexpr bool IsLeapYear(int32_t year) {
  return year % 4 == 0;
}

// Days of a month 1-12 in the given year; 0 for a month outside 1-12.
int DaysInMonth(int32_t month, int32_t year);

namespace detail {
constexpr int32_t MonthsInYear = 12;
constexpr int32_t February = 2;
// The days of the months before each month of a common year, the 13th standing for the year's end.
constexpr int32_t DaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
}  // namespace detail

// The day's number counted from 1 January of year 0 (day 1): whole years of 365 or 366 days,
// then the full months before the month, then the day of the month. Defined for any fields, so
// that an empty date (all fields 0) simply lies far in the past; months past 12 count as 12.
// Here in the header since a listing takes one for every record of the event file.
constexpr int32_t DayNumber(int32_t year, int32_t month, int32_t day) {
  using namespace detail;
  // Leap years before `year`: 0, 4, 8 ... below it (negative years by the same rule); a shift
  // of a negative number rounds down, as the count must.
  int32_t leapYearsBefore = (year + 3) >> 2;
  int32_t number = 365 * year + leapYearsBefore;
  // The months before `month`, of the year's twelve.
  int32_t monthsBefore = month < 1 ? 0 : month > MonthsInYear ? MonthsInYear : month - 1;
  number += DaysBefore[monthsBefore];
  if (monthsBefore >= February && IsLeapYear(year)) ++number;
  return number + day;
}

// 0 = Sunday .. 6 = Saturday for a day number.
int WeekdayOfDayNumber(int32_t dayNumber);

}  // namespace morvel::calendar
