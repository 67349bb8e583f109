#include "datasegment/morvel.h"
#include "dates/dates.h"
#include "platform/dos/interrupts.h"
#include "platform/machine/registers.h"

namespace morvel {

namespace {
constexpr uint8_t GetDate = 0x2A;  // CX year, DH month, DL day, AL day of week (0 = Sunday)
constexpr int YearField = 7;
constexpr int YearWidth = 4;

std::string TwoDigits(int value) {
  return (value < 10 ? "0" : "") + rt::IntToText(value);
}
}  // namespace

ClockDate ReadClock(Morvel& m) {
  machine::Registers r;
  r.ah(GetDate);
  m.machine().Interrupt(dos::DosInt, r);
  return {r.cx, r.dh(), r.dl(), r.al()};
}

void RefreshToday(Morvel& m) {
  DateState& s = m.dates();
  ClockDate now = ReadClock(m);
  // Month and day with their leading zeros.
  std::string month = TwoDigits(now.month);
  std::string day = TwoDigits(now.day);
  std::string year = rt::IntToText(now.year);
  // The three texts of today, in the visit's order.
  auto build = [&](std::string_view sep) {
    std::string first = s.dateOrder == DateOrder::MonthFirst ? month : day;
    std::string second = s.dateOrder == DateOrder::MonthFirst ? day : month;
    return first + std::string(sep) + second + std::string(sep) + year;
  };
  s.TodayText = build("/");
  s.TodayTextDash = build("-");
  s.TodayTextDot = build(".");
  // Today's weekday name and year text.
  s.todayWeekday = uint8_t(now.weekday % 7);
  s.TodayName = WeekdayNameOf(s.todayWeekday);
  s.TodayYearText = rt::Copy(s.TodayText, YearField, YearWidth);
}

}  // namespace morvel
