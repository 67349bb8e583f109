#include "platform/dos/calendar.h"

namespace dos::calendar {

namespace {

constexpr uint64_t TicksPerDay = 0x1800B0;  // what the BIOS counts from midnight to midnight
constexpr uint64_t HundredthsPerDay = 24ull * 60 * 60 * 100;

bool Leap(uint16_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

uint8_t DaysIn(uint16_t year, uint8_t month) {
  static constexpr uint8_t Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return uint8_t(month == 2 && Leap(year) ? 29 : Days[month - 1]);
}

}  // namespace

bool Valid(Date d) {
  return d.year >= FirstYear && d.year <= LastYear && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= DaysIn(d.year, d.month);
}

Date NextDay(Date d) {
  if (d.day < DaysIn(d.year, d.month)) return {d.year, d.month, uint8_t(d.day + 1)};
  if (d.month < 12) return {d.year, uint8_t(d.month + 1), 1};
  return {uint16_t(d.year + 1), 1, 1};
}

uint8_t Weekday(Date d) {
  // Zeller's congruence, shifted so that 0 is Sunday.
  int y = d.year, m = d.month;
  if (m < 3) {
    m += 12;
    --y;
  }
  int h = (d.day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 = Saturday
  return uint8_t((h + 6) % 7);
}

Time FromTicks(uint32_t ticks) {
  uint64_t hundredths = uint64_t(ticks % TicksPerDay) * HundredthsPerDay / TicksPerDay;
  Time t;
  t.hundredths = uint8_t(hundredths % 100);
  t.second = uint8_t(hundredths / 100 % 60);
  t.minute = uint8_t(hundredths / 6000 % 60);
  t.hour = uint8_t(hundredths / 360000);
  return t;
}

}  // namespace dos::calendar
