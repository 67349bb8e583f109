/*
 * Checks when daily times come due, with the moments passed in as values so that no test waits on
 * a real clock. NextComing finds the next moment of a single time; PopUpSchedule holds several,
 * gives the nearest through NextDue, and its TakeDue says whether one has come and moves the
 * schedule past it.
 */
#include "host/shell/pop_up_schedule.h"

#include <gtest/gtest.h>
#include <time.h>

#include <vector>

namespace host {
namespace {

using WallClock = PopUpSchedule::WallClock;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// A moment by the local clock, whatever the zone the test runs in.
WallClock::time_point Local(int year, int month, int day, int hour, int minute, int second = 0) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A negative value has mktime work out from the zone's rules whether summer time holds on that
  // date; zero would shift summer moments by an hour.
  t.tm_isdst = -1;
  return WallClock::from_time_t(mktime(&t));
}

TEST(PopUpSchedule, ATimeComesNextAtOrAfterTheMomentGiven) {
  struct Case {
    TimeOfDay at;
    WallClock::time_point from;
    WallClock::time_point comes;
    const char* intent;
  };
  const Case cases[] = {
      {{14, 30}, Local(2027, 1, 3, 9, 0), Local(2027, 1, 3, 14, 30), "later today"},
      {{8, 15}, Local(2027, 1, 3, 9, 0), Local(2027, 1, 4, 8, 15), "passed today: tomorrow"},
      {{9, 0}, Local(2027, 1, 3, 9, 0), Local(2027, 1, 3, 9, 0), "this very moment"},
      {{9, 0}, Local(2027, 1, 3, 9, 0, 1), Local(2027, 1, 4, 9, 0), "a second past its minute's start"},
      {{0, 0}, Local(2027, 12, 31, 23, 59), Local(2028, 1, 1, 0, 0), "midnight, into the next year"},
      {{12, 0}, Local(2028, 2, 28, 13, 0), Local(2028, 2, 29, 12, 0), "a leap day"},
  };
  for (const Case& c : cases) EXPECT_EQ(NextComing(c.at, c.from), c.comes) << c.intent;
}

TEST(PopUpSchedule, EachTimeComesOnceADayAndTheEarliestIsDueFirst) {
  WallClock::time_point start = Local(2027, 1, 3, 9, 0);
  // The later time is listed first, so the 12:30 below shows that the order of the list does not
  // matter.
  PopUpSchedule schedule({{17, 0}, {12, 30}}, start);
  EXPECT_EQ(schedule.NextDue(), Local(2027, 1, 3, 12, 30));
  EXPECT_FALSE(schedule.TakeDue(Local(2027, 1, 3, 12, 29, 59))) << "not yet";
  EXPECT_TRUE(schedule.TakeDue(Local(2027, 1, 3, 12, 30, 2))) << "woken a little late";
  EXPECT_FALSE(schedule.TakeDue(Local(2027, 1, 3, 12, 30, 3))) << "once, not again within its minute";
  EXPECT_EQ(schedule.NextDue(), Local(2027, 1, 3, 17, 0));
  EXPECT_TRUE(schedule.TakeDue(Local(2027, 1, 3, 17, 0)));
  EXPECT_EQ(schedule.NextDue(), Local(2027, 1, 4, 12, 30)) << "tomorrow's";
}

// A machine asleep for days presses once when it wakes, not once for every day it missed.
TEST(PopUpSchedule, ALateWakeComesOnceAndTheNextIsStillToCome) {
  PopUpSchedule schedule({{10, 0}}, Local(2027, 1, 3, 9, 0));
  // The 10:00s of the 3rd, 4th, 5th and 6th have passed by now. One call takes them together, and
  // the next is counted from the moment of waking, which gives the 7th.
  EXPECT_TRUE(schedule.TakeDue(Local(2027, 1, 6, 15, 0)));
  EXPECT_FALSE(schedule.TakeDue(Local(2027, 1, 6, 15, 0)));
  EXPECT_EQ(schedule.NextDue(), Local(2027, 1, 7, 10, 0));
}

TEST(PopUpSchedule, NoTimesNothingIsEverDue) {
  PopUpSchedule schedule({}, Local(2027, 1, 3, 9, 0));
  EXPECT_EQ(schedule.NextDue(), std::nullopt);
  EXPECT_FALSE(schedule.TakeDue(Local(2030, 1, 1, 0, 0)));
}

}  // namespace
}  // namespace host
