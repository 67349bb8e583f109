#include <gtest/gtest.h>

#include "dos_fixture.h"
#include "platform/bios/bda.h"

namespace {

using machine::Registers;

TEST(DosClock, TheDateComesFromTheSettingsAndMovesOnAtMidnight) {
  struct Case {
    const char* intent;
    dos::Date boot;
    bool midnightPassed;
    dos::Date expected;
    uint8_t weekday;  // 0 = Sunday
  };
  const Case cases[] = {
      {"the date the machine was given", {1994, 3, 15}, false, {1994, 3, 15}, 2},
      {"a leap day", {2000, 2, 29}, false, {2000, 2, 29}, 2},
      {"the first day DOS knows", {1980, 1, 1}, false, {1980, 1, 1}, 2},
      {"midnight moves the day on", {1994, 3, 15}, true, {1994, 3, 16}, 3},
      {"into a leap day", {1996, 2, 28}, true, {1996, 2, 29}, 4},
      {"past the end of a month", {1993, 4, 30}, true, {1993, 5, 1}, 6},
      {"into a new year", {1994, 12, 31}, true, {1995, 1, 1}, 0},
  };
  for (const Case& k : cases) {
    dos_test::DosMachine d([&](dos::Settings& s) { s.date = k.boot; });
    if (k.midnightPassed) d.m.memory().SetByte(bios::bda::TimerOverflow, 1);
    Registers r;
    r.ah(0x2A);
    r = d.Int21(r);
    EXPECT_EQ(r.cx, k.expected.year) << k.intent;
    EXPECT_EQ(r.dh(), k.expected.month) << k.intent;
    EXPECT_EQ(r.dl(), k.expected.day) << k.intent;
    EXPECT_EQ(r.al(), k.weekday) << k.intent;
    EXPECT_EQ(d.m.memory().Byte(bios::bda::TimerOverflow), 0) << k.intent;
  }
}

TEST(DosClock, SetDateRefusesDatesThatDoNotExist) {
  dos_test::DosMachine d;
  auto set = [&](uint16_t year, uint8_t month, uint8_t day) {
    Registers r;
    r.ah(0x2B);
    r.cx = year;
    r.dh(month);
    r.dl(day);
    return d.Int21(r).al();
  };
  EXPECT_EQ(set(1979, 12, 31), 0xFF);
  EXPECT_EQ(set(1995, 2, 29), 0xFF);
  EXPECT_EQ(set(1995, 13, 1), 0xFF);
  EXPECT_EQ(set(1996, 2, 29), 0x00);
  Registers r;
  r.ah(0x2A);
  r = d.Int21(r);
  EXPECT_EQ(r.cx, 1996);
  EXPECT_EQ(r.dh(), 2);
  EXPECT_EQ(r.dl(), 29);
}

}  // namespace
