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

// The day's number counted from 1 January of year 0 (day 1): whole years of 365 or 366 days,
// then the full months before the month, then the day of the month. Defined for any fields, so
// that an empty date (all fields 0) simply lies far in the past; months past 12 count as 12.
int32_t DayNumber(int32_t year, int32_t month, int32_t day);

// 0 = Sunday .. 6 = Saturday for a day number.
int WeekdayOfDayNumber(int32_t dayNumber);

}  // namespace morvel::calendar
