#include "dates/repeat_events.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "datasegment/morvel.h"
#include "dates/calendar.h"
#include "dates/dates.h"
#include "store/event_file.h"

namespace morvel {

namespace {
constexpr char RebuiltSeparator = '/';
constexpr int FieldsAndSeparators = 6;  // "mm/dd/": what the yearly step keeps
constexpr int FirstFieldPosition = 1;
constexpr int SecondFieldPosition = 4;
constexpr int FieldWidth = 2;
constexpr int MonthsInYear = 12;
constexpr int DaysInWeek = 7;
constexpr int WeeklyStep = 7;
constexpr int BiweeklyStep = 14;

struct Ymd {
  int32_t year;
  int32_t month;
  int32_t day;
};

// --- Steps between the dates of a series: values in, values out.

Ymd NextMonth(Ymd d) {
  if (++d.month > MonthsInYear) {
    d.month = 1;
    ++d.year;
  }
  return d;
}

// The weekly and bi-weekly step: the days added, and when that passes the month's end the
// month's length taken off and the month moved on. One step never spans more than one month end.
Ymd LaterDay(Ymd d, int days) {
  d.day += days;
  int length = calendar::DaysInMonth(d.month, d.year);
  if (d.day > length) {
    int32_t day = d.day - length;
    d = NextMonth(d);
    d.day = day;
  }
  return d;
}

// Which occurrence of its weekday in the month a day of the month is: days 1-7 the first,
// 8-14 the second ... 29-31 the fifth.
int WeekOfMonth(int32_t day) {
  return int((day - 1) / DaysInWeek) + 1;
}

// The day of the month of the nth given weekday (0 = Sunday); 0 when the month has fewer.
int32_t NthWeekday(int32_t year, int32_t month, int weekday, int nth) {
  int seen = 0;
  for (int32_t day = 1; day <= calendar::DaysInMonth(month, year); ++day) {
    if (calendar::WeekdayOfDayNumber(calendar::DayNumber(year, month, day)) == weekday && ++seen == nth) {
      return day;
    }
  }
  return 0;
}

// The same occurrence of the weekday in the next month. A month that has no such day (only a
// fifth one can be missing) gets the day after its last: the next pass finds that date invalid
// and skips it with the bell, and the day still names the fifth week for the month after.
Ymd NextSameWeekday(Ymd d, int weekday) {
  int week = WeekOfMonth(d.day);
  Ymd next = NextMonth(d);
  int32_t day = NthWeekday(next.year, next.month, weekday, week);
  next.day = day != 0 ? day : calendar::DaysInMonth(next.month, next.year) + 1;
  return next;
}

std::string TwoDigits(int32_t value) {
  return (value >= 0 && value < 10 ? "0" : "") + rt::IntToText(value);
}

// A date written anew: both fields in the visit's order with "/" after each, the year in decimal.
std::string RebuiltDate(const std::string& monthText, const std::string& dayText, int32_t year,
                        DateOrder order) {
  bool monthFirst = order == DateOrder::MonthFirst;
  return (monthFirst ? monthText : dayText) + RebuiltSeparator + (monthFirst ? dayText : monthText) +
         RebuiltSeparator + rt::IntToText(year);
}
std::string RebuiltDate(Ymd d, DateOrder order) {
  return RebuiltDate(TwoDigits(d.month), TwoDigits(d.day), d.year, order);
}

// --- The series on the shared buffers.

Ymd CurrentDate(Morvel& m) {
  DateFields f = ReadDateFields(m.store().DateBuffer, m.dates().dateOrder);
  return {f.year, f.month, f.day};
}

void WriteDate(Morvel& m) {
  AppendEvent(m);
}

// NormalizeDate rings the bell for a date it finds invalid: each skipped date sounds it once.
void WriteValidDate(Morvel& m) {
  NormalizeDate(m);
  if (!m.dates().DateInvalid) AppendEvent(m);
}

// --- The steps from one date of a series to the next, on DateBuffer.

void StepYearly(Morvel& m) {
  StoreState& s = m.store();
  s.DateBuffer = rt::Copy(s.DateBuffer, 1, FieldsAndSeparators) + rt::IntToText(CurrentDate(m).year + 1);
}

void StepMonthly(Morvel& m) {
  StoreState& s = m.store();
  DateOrder order = m.dates().dateOrder;
  // The day characters go on as they are, whatever the month can hold.
  int dayPosition = order == DateOrder::MonthFirst ? SecondFieldPosition : FirstFieldPosition;
  std::string dayText = rt::Copy(s.DateBuffer, dayPosition, FieldWidth);
  Ymd next = NextMonth(CurrentDate(m));
  s.DateBuffer = RebuiltDate(TwoDigits(next.month), dayText, next.year, order);
}

void StepWeekly(Morvel& m) {
  m.store().DateBuffer = RebuiltDate(LaterDay(CurrentDate(m), WeeklyStep), m.dates().dateOrder);
}

void StepBiweekly(Morvel& m) {
  m.store().DateBuffer = RebuiltDate(LaterDay(CurrentDate(m), BiweeklyStep), m.dates().dateOrder);
}

void StepSameWeekday(Morvel& m, int target) {
  m.store().DateBuffer = RebuiltDate(NextSameWeekday(CurrentDate(m), target), m.dates().dateOrder);
}

// The frame of every series.
template <typename Step>
void RunSeries(Morvel& m, void (*handle)(Morvel&), Step step) {
  VisitState& v = m.visit();
  StoreState& s = m.store();
  // Never past the 600 events the table can hold. EventCount may exceed 600 for a file
  // written elsewhere; the count then stays negative (nothing to write) within its 16 bits.
  int32_t room = int32_t(EventTableSlots) - int32_t(s.EventCount);
  if (int32_t(v.RepeatCount) + int32_t(s.EventCount) > EventTableSlots) {
    v.RepeatCount = int16_t(std::max<int32_t>(room, INT16_MIN));
  }
  // Once for the whole series: every record carries the same scrambled text.
  if (s.FileProtected) ScrambleText(m);
  // Each occurrence written, then the date stepped to the next.
  for (int32_t i = 1; i <= v.RepeatCount; ++i) {
    handle(m);
    step(m);
  }
}
}  // namespace

void AppendEvent(Morvel& m) {
  StoreState& s = m.store();
  WeekdayOfDate(m);
  AppendToEventFile(m, m.dates().WeekdayName.str() + " " + s.TextBuffer.str());
  ++s.EventCount;
}

bool AddOnce(Morvel& m) {
  StoreState& s = m.store();
  if (s.EventCount >= EventTableSlots) return false;
  WeekdayOfDate(m);
  if (s.FileProtected) ScrambleText(m);
  AppendEvent(m);
  return true;
}

void AddYearly(Morvel& m) {
  RunSeries(m, WriteValidDate, StepYearly);
}

void AddMonthly(Morvel& m) {
  RunSeries(m, WriteValidDate, StepMonthly);
}

void AddWeekly(Morvel& m) {
  RunSeries(m, WriteDate, StepWeekly);
}

void AddBiweekly(Morvel& m) {
  RunSeries(m, WriteDate, StepBiweekly);
}

void AddSameWeekday(Morvel& m) {
  // The weekday every occurrence falls on.
  WeekdayOfDate(m);
  int target = m.dates().WeekdayNumber;
  // The same occurrence of it in each month after.
  RunSeries(m, WriteValidDate, [target](Morvel& m) { StepSameWeekday(m, target); });
}

void SeriesDates(Morvel& m, Series kind, const std::function<bool(std::string_view date)>& take) {
  StoreState& s = m.store();
  DateOrder order = m.dates().dateOrder;
  WeekdayOfDate(m);
  int target = m.dates().WeekdayNumber;
  // The weekly steps write every date; the others only a valid one, as NormalizeDate finds it
  // (which changes nothing in a date of the generators' own making).
  bool checked = kind != Series::Weekly && kind != Series::Biweekly;
  for (int handled = 0; handled < INT16_MAX; ++handled) {
    if (!checked || IsValidDate(s.DateBuffer, order)) {
      if (!take(s.DateBuffer.view())) return;
    }
    switch (kind) {
      case Series::Yearly: StepYearly(m); break;
      case Series::Monthly: StepMonthly(m); break;
      case Series::Weekly: StepWeekly(m); break;
      case Series::Biweekly: StepBiweekly(m); break;
      case Series::SameWeekday: StepSameWeekday(m, target); break;
    }
  }
}

}  // namespace morvel
