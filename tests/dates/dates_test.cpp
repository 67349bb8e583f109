#include "dates/dates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dates/clock_fixture.h"
#include "platform/machine/host_link.h"

namespace morvel::testing {
namespace {

// Counts the bells the speaker sounds; the machine never waits for keys here.
class BellCounter : public machine::HostLink {
 public:
  void Await(machine::Machine&, machine::WaitKind) override {}
  void Bell() override { ++bells; }
  int bells = 0;
};

class DatesTest : public ::testing::Test, public MorvelWithClock {
 protected:
  DatesTest() { mach.SetHost(&host); }

  void UseOrder(DateOrder order) {
    m.dates().dateOrder = order;
    RefreshToday(m);
  }
  void SetDate(std::string_view text) { m.store().DateBuffer = text; }

  BellCounter host;
};

struct NormalizeCase {
  const char* intent;
  const char* typed;
  const char* result;
  bool validMonthFirst;
  bool validDayFirst;
};

TEST_F(DatesTest, NormalizeDateCompletesTypedDatesInBothOrders) {
  const std::vector<NormalizeCase> cases = {
      {"one-digit month and day, no year", "1/5", "01/05/1993", true, true},
      {"one-digit day, no year", "12/5", "12/05/1993", true, true},
      {"no year", "12/25", "12/25/1993", true, false},
      {"the typed dash is kept for the year", "12-25", "12-25-1993", true, false},
      {"the typed dot is kept for the year", "3.4", "03.04.1993", true, true},
      {"two-digit year takes today's century", "1/5/93", "01/05/1993", true, true},
      {"dots throughout", "1.5.93", "01.05.1993", true, true},
      {"spaces become slashes", "12 25 93", "12/25/1993", true, false},
      {"full year typed", "1/5/1993", "01/05/1993", true, true},
      {"a one-digit year is left alone and is a year", "12/25/3", "12/25/3", true, false},
      {"nothing typed: a separator and the year", "", "/1993", false, false},
      {"already complete", "02/29/1992", "02/29/1992", true, false},
      {"letters are kept and judged", "ab/cd", "ab/cd/1993", false, false},
  };
  for (DateOrder order : {DateOrder::MonthFirst, DateOrder::DayFirst}) {
    UseOrder(order);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.intent) + (order == DateOrder::DayFirst ? " (day first)" : ""));
      bool valid = order == DateOrder::MonthFirst ? c.validMonthFirst : c.validDayFirst;
      SetDate(c.typed);
      int bellsBefore = host.bells;
      NormalizeDate(m);
      EXPECT_EQ(m.store().DateBuffer.str(), c.result);
      EXPECT_EQ(m.dates().DateInvalid, valid ? 0 : 1);
      EXPECT_EQ(host.bells - bellsBefore, valid ? 0 : 1) << "the bell rings for an invalid date only";
    }
  }
}

TEST_F(DatesTest, NormalizeDateUsesTheYearOfToday) {
  SetToday(2026, 12, 20, 0);
  SetDate("7/4");
  NormalizeDate(m);
  EXPECT_EQ(m.store().DateBuffer.str(), "07/04/2026");
  SetDate("7/4/27");
  NormalizeDate(m);
  EXPECT_EQ(m.store().DateBuffer.str(), "07/04/2027");
}

struct ValidityCase {
  const char* intent;
  const char* date;
  bool validMonthFirst;
  bool validDayFirst;
};

TEST_F(DatesTest, ValidateDateFollowsTheCalendarRule) {
  const std::vector<ValidityCase> cases = {
      {"leap day of a leap year", "02/29/1992", true, false},
      {"no leap day in 1993", "02/29/1993", false, false},
      {"1900 is a leap year: no century exception", "02/29/1900", true, false},
      {"2100 too", "02/29/2100", true, false},
      {"year 0 is a leap year", "02/29/0000", true, false},
      {"month 13 only as a day", "13/01/1993", false, true},
      {"month 0", "00/10/1993", false, false},
      {"day 0", "10/00/1993", false, false},
      {"April has 30 days", "04/31/1993", false, false},
      {"31 December of the last year", "12/31/9999", true, false},
      {"separators are not examined", "12x25x1993", true, false},
      {"an empty text", "", false, false},
      {"a year that is not a number", "12/25/19x3", false, false},
      {"a year of letters reads 0 but is not a date", "12/12/abcd", false, false},
      {"a field that is not a number", "1a/01/1993", false, false},
      {"a negative year", "12/12/-001", false, false},
      {"too short for a year", "12/25", false, false},
      {"the first day of the first year", "01/01/0000", true, true},
  };
  for (DateOrder order : {DateOrder::MonthFirst, DateOrder::DayFirst}) {
    m.dates().dateOrder = order;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.intent);
      SetDate(c.date);
      m.dates().DateInvalid = 7;  // anything: ValidateDate decides
      ValidateDate(m);
      bool valid = order == DateOrder::MonthFirst ? c.validMonthFirst : c.validDayFirst;
      EXPECT_EQ(m.dates().DateInvalid, valid ? 0 : 1);
      EXPECT_EQ(m.store().DateBuffer.str(), c.date) << "ValidateDate changes nothing else";
    }
  }
}

struct WeekdayCase {
  const char* intent;
  const char* date;
  int weekday;
  const char* name;
};

TEST_F(DatesTest, WeekdayOfDateNamesTheDayOrToday) {
  SetToday(1993, 3, 18, 4);  // a Thursday
  const std::vector<WeekdayCase> cases = {
      {"1 January 1980", "01/01/1980", 2, "Tue"},
      {"15 March 1993", "03/15/1993", 1, "Mon"},
      {"29 February 1992", "02/29/1992", 6, "Sat"},
      {"31 December 1999", "12/31/1999", 5, "Fri"},
      {"1 January 2000", "01/01/2000", 6, "Sat"},
      {"29 February 2100 exists under the rule", "02/29/2100", 1, "Mon"},
      // Under the rule 1900 has a 29 February, so days before it lie one further back than in
      // the civil calendar: 1 March 1900 is a Thursday either way, 28 February a Tuesday here.
      {"1 March 1900", "03/01/1900", 4, "Thu"},
      {"29 February 1900", "02/29/1900", 3, "Wed"},
      {"28 February 1900", "02/28/1900", 2, "Tue"},
      {"an invalid date gives today's weekday", "02/30/1993", 4, "Thu"},
      {"an empty date gives today's weekday", "", 4, "Thu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    SetDate(c.date);
    WeekdayOfDate(m);
    EXPECT_EQ(m.dates().WeekdayNumber, c.weekday);
    EXPECT_EQ(m.dates().WeekdayName.str(), c.name);
  }
  m.dates().dateOrder = DateOrder::DayFirst;
  SetDate("15/03/1993");
  WeekdayOfDate(m);
  EXPECT_EQ(m.dates().WeekdayName.str(), "Mon") << "day-first dates read their fields by order";
}

TEST_F(DatesTest, WeekdaysAgreeWithDayNumbersForEveryDayOfSomeYears) {
  // Consecutive valid dates step the weekday by one, across month, year and leap-day ends.
  int previous = -1;
  for (int year : {1899, 1900, 1901, 1992, 1993}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        char text[11];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
        SetDate(text);
        ValidateDate(m);
        if (m.dates().DateInvalid) continue;
        WeekdayOfDate(m);
        if (previous >= 0 && !(year == 1992 && month == 1 && day == 1)) {
          ASSERT_EQ(m.dates().WeekdayNumber, (previous + 1) % 7) << text;
        }
        previous = m.dates().WeekdayNumber;
      }
    }
  }
}

TEST_F(DatesTest, RefreshTodayBuildsTheTodayTextsFromTheDosDate) {
  struct Case {
    const char* intent;
    DateOrder order;
    Clock clock;
    const char* slash;
    const char* dash;
    const char* dot;
    const char* name;
    const char* year;
  };
  const std::vector<Case> cases = {
      {"month first, leading zeros",
       DateOrder::MonthFirst,
       {1993, 3, 5, 5},
       "03/05/1993",
       "03-05-1993",
       "03.05.1993",
       "Fri",
       "1993"},
      {"day first",
       DateOrder::DayFirst,
       {1993, 3, 5, 5},
       "05/03/1993",
       "05-03-1993",
       "05.03.1993",
       "Fri",
       "1993"},
      {"two-digit fields",
       DateOrder::MonthFirst,
       {2026, 12, 20, 0},
       "12/20/2026",
       "12-20-2026",
       "12.20.2026",
       "Sun",
       "2026"},
      {"the year in its plain decimal form",
       DateOrder::MonthFirst,
       {980, 1, 2, 6},
       "01/02/980",
       "01-02-980",
       "01.02.980",
       "Sat",
       "980"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    m.dates().dateOrder = c.order;
    SetToday(c.clock.year, c.clock.month, c.clock.day, c.clock.weekday);
    EXPECT_EQ(m.dates().TodayText.str(), c.slash);
    EXPECT_EQ(m.dates().TodayTextDash.str(), c.dash);
    EXPECT_EQ(m.dates().TodayTextDot.str(), c.dot);
    EXPECT_EQ(m.dates().TodayName.str(), c.name);
    EXPECT_EQ(m.dates().TodayYearText.str(), c.year);
  }
}

TEST_F(DatesTest, RefreshTodayAsksDosThroughTheLiveVector) {
  int calls = 0;
  constexpr machine::FarPtr hook{0x9000, 0x0010};
  machine::FarPtr old = mach.Vector(dos::DosInt);
  mach.InstallRoutine(hook, [&](machine::Registers& r) {
    ++calls;
    mach.CallHandler(old, r);
  });
  mach.SetVector(dos::DosInt, hook);
  RefreshToday(m);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(m.dates().TodayText.str(), "03/15/1993");
}

struct DistanceCase {
  const char* intent;
  const char* today;
  const char* date;
  int32_t distance;
};

TEST_F(DatesTest, DayDistanceCountsDaysAcrossMonthAndYearEnds) {
  const std::vector<DistanceCase> cases = {
      {"today", "03/15/1993", "03/15/1993", 0},
      {"tomorrow", "03/15/1993", "03/16/1993", 1},
      {"yesterday", "03/15/1993", "03/14/1993", -1},
      {"across a year end", "12/30/1992", "01/02/1993", 3},
      {"across a year end after a leap year", "12/30/1996", "01/02/1997", 3},
      {"back across a year end", "01/02/1993", "12/30/1992", -3},
      {"across a leap day", "02/28/1992", "03/01/1992", 2},
      {"across no leap day", "02/28/1993", "03/01/1993", 1},
      {"across the leap day of 1900", "02/28/1900", "03/01/1900", 2},
      {"a whole leap year", "01/01/1992", "01/01/1993", 366},
      {"a whole common year", "03/15/1993", "03/15/1994", 365},
      {"four whole years", "01/01/1896", "01/01/1900", 1461},
      {"a century under the rule", "01/01/1900", "01/01/2000", 36525},
      {"separators do not matter", "03/15/1993", "03-17.1993", 2},
      {"an invalid day still counts by its fields", "02/28/1993", "02/31/1993", 3},
      {"a month past 12 counts the whole year before its day", "12/31/1993", "13/01/1993", 1},
      {"a month past 12 in a leap year", "12/31/1992", "99/01/1992", 1},
      {"month 0 counts as no month before its day", "01/01/1993", "00/05/1993", 4},
      {"a field that is not all digits reads the general way", "03/15/1993", " 3/+5/1993", -10},
      {"a year of fewer digits reads the general way", "01/01/0980", "01/01/980", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    m.dates().TodayText = c.today;
    SetDate(c.date);
    EXPECT_EQ(DayDistance(m), c.distance);
  }
}

TEST_F(DatesTest, DayDistanceOfAnEmptyDateLiesOutOfEveryWindow) {
  m.dates().TodayText = "03/15/1993";
  SetDate("");
  int32_t d = DayDistance(m);
  EXPECT_LT(d, -700000);
  m.dates().ListFloor = -2;
  m.dates().DaysNotice = -32768;
  EXPECT_FALSE(InListWindow(m, d, ListView::Coming));
  EXPECT_FALSE(InListWindow(m, d, ListView::Past)) << "not even the longest look back";
  EXPECT_TRUE(InListWindow(m, d, ListView::All));
}

TEST_F(DatesTest, DayDistanceReadsDayFirstDates) {
  m.dates().dateOrder = DateOrder::DayFirst;
  m.dates().TodayText = "30/12/1992";
  SetDate("02/01/1993");
  EXPECT_EQ(DayDistance(m), 3);
}

TEST_F(DatesTest, InListWindowListsTheComingAndPastRanges) {
  struct Case {
    const char* intent;
    ListView view;
    int16_t floor;
    int16_t notice;
    const char* date;
    bool listed;
  };
  // Today is 15 March 1993.
  const std::vector<Case> cases = {
      {"two days back is the default floor", ListView::Coming, -2, 14, "03/13/1993", true},
      {"three days back is not listed", ListView::Coming, -2, 14, "03/12/1993", false},
      {"the last day of the notice", ListView::Coming, -2, 14, "03/29/1993", true},
      {"one day past the notice", ListView::Coming, -2, 14, "03/30/1993", false},
      {"notice 0 still lists the day before yesterday", ListView::Coming, -2, 0, "03/13/1993", true},
      {"notice 0 lists today", ListView::Coming, -2, 0, "03/15/1993", true},
      {"notice 0 does not list tomorrow", ListView::Coming, -2, 0, "03/16/1993", false},
      {"floor -1 drops the day before yesterday", ListView::Coming, -1, 7, "03/13/1993", false},
      {"floor 0 drops yesterday", ListView::Coming, 0, 7, "03/14/1993", false},
      {"a year later is another day", ListView::Coming, -2, 14, "03/16/1994", false},
      {"past view: the far end", ListView::Past, -2, -3, "03/12/1993", true},
      {"past view: beyond the far end", ListView::Past, -2, -3, "03/11/1993", false},
      {"past view includes today", ListView::Past, -2, -3, "03/15/1993", true},
      {"past view ends at today", ListView::Past, -2, -3, "03/16/1993", false},
      {"all view lists anything", ListView::All, -2, 7, "01/01/0000", true},
  };
  m.dates().TodayText = "03/15/1993";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    m.dates().ListFloor = c.floor;
    m.dates().DaysNotice = c.notice;
    SetDate(c.date);
    EXPECT_EQ(InListWindow(m, DayDistance(m), c.view), c.listed);
  }
}

}  // namespace
}  // namespace morvel::testing
