#include "datasegment/morvel.h"
#include "dates/calendar.h"
#include "dates/dates.h"

// Weekdays, day distances and the listing window: every reader takes the fields by position, and
// every text gives a defined answer, a date or not.

namespace morvel {

namespace {
constexpr std::string_view WeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

int32_t DayNumberOfFields(std::string_view date, DateOrder order) {
  DateFields f = ReadDateFields(date, order);
  return calendar::DayNumber(f.year, f.month, f.day);
}

std::string_view WeekdayNameOf(int weekday) {
  return WeekdayNames[((weekday % 7) + 7) % 7];
}

void WeekdayOfDate(Morvel& m) {
  DateState& s = m.dates();
  std::string_view date = m.store().DateBuffer;
  if (IsValidDate(date, s.dateOrder)) {
    s.WeekdayNumber = uint8_t(calendar::WeekdayOfDayNumber(DayNumberOfDate(date, s.dateOrder)));
  } else {
    s.WeekdayNumber = s.todayWeekday;
  }
  s.WeekdayName = WeekdayNameOf(s.WeekdayNumber);
}

int32_t TodayDayNumber(Morvel& m) {
  return DayNumberOfDate(m.dates().TodayText, m.dates().dateOrder);
}

int32_t DayDistanceFrom(Morvel& m, int32_t today) {
  return DayNumberOfDate(m.store().DateBuffer, m.dates().dateOrder) - today;
}

int32_t DayDistance(Morvel& m) {
  return DayDistanceFrom(m, TodayDayNumber(m));
}

bool InListWindow(Morvel& m, int32_t distance, ListView view) {
  return InListWindow(m.dates(), distance, view);
}

}  // namespace morvel
