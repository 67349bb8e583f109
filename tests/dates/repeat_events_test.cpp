#include "dates/repeat_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "datasegment/morvel.h"
#include "dates/dates.h"
#include "platform/runtime/text_file.h"
#include "store/event_file.h"
#include "support/event_records.h"
#include "support/morvel_dos_fixture.h"

namespace morvel {
namespace {

using testing_support::MorvelOnDos;

constexpr std::string_view EventFile = "C:\\COMEVENT";
constexpr std::string_view HostName = "COMEVENT";
constexpr std::string_view Header = "14 \r\n";

using Generator = void (*)(Morvel&);
void Once(Morvel& m) {
  AddOnce(m);
}

// n stored records of an old date, as a file the table has already sorted.
std::string OldRecords(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "01/01/1990\r\nMon old\r\n";
  return s;
}

using testing_support::Records;

// The same date in day-first order: the two fields exchanged.
std::string DayFirst(std::string date) {
  if (date.size() >= 5) date = date.substr(3, 2) + date.substr(2, 1) + date.substr(0, 2) + date.substr(5);
  return date;
}

struct Outcome {
  std::vector<std::string> records;  // what was added to the file
  uint16_t eventCount = 0;           // as the generator left it
  std::string dateAfter;             // DateBuffer as the generator left it
  std::string textAfter;
  MorvelOnDos::RunResult run;
};

// A generator run as the add dialog runs it: on a file holding `stored` records, with the
// visit's date order, today 15 March 1993, and a password when one is given.
Outcome Generate(Generator generate, DateOrder order, std::string_view date, int16_t count, int stored = 0,
                 std::string_view password = {}, std::string_view text = "Party") {
  MorvelOnDos pc;
  std::string old = OldRecords(stored);
  std::string header = "14 ";
  for (char c : password) header += char(uint8_t(c) << 1);
  pc.WriteFile(HostName, header + "\r\n" + old);
  Outcome out;
  out.run = pc.Run([&](Morvel& m) {
    StoreState& s = m.store();
    m.dates().dateOrder = order;
    RefreshToday(m);
    s.EventFile = EventFile;
    CountEvents(m);
    s.EventPassword = password;
    s.FileProtected = !password.empty();
    s.DateBuffer = date;
    s.TextBuffer = text;
    m.visit().RepeatCount = count;
    generate(m);
    out.eventCount = s.EventCount;
    out.dateAfter = s.DateBuffer.str();
    out.textAfter = s.TextBuffer.str();
    // What the sort's open does after every addition: the last record reaches the disk.
    rt::TextFile(m, s.eventFileRec).Close();
  });
  std::vector<std::string> all = Records(pc.ReadFile(HostName));
  out.records.assign(all.begin() + std::min<size_t>(all.size(), size_t(stored)), all.end());
  return out;
}

struct Written {
  const char* date;  // month-first
  const char* weekday;
};

struct WorkedExample {
  const char* intent;
  Generator generate;
  const char* entered;  // month-first
  int16_t count;
  std::vector<Written> records;
  int bells;              // one per skipped date
  const char* dateAfter;  // the date after the last one handled, month-first
};

TEST(RepeatEvents, TheWorkedExamplesInBothDateOrders) {
  // clang-format off
  const std::vector<WorkedExample> cases = {
      {"once: the date as entered", Once, "03/15/1993", 0, {{"03/15/1993", "Mon"}}, 0, "03/15/1993"},
      {"yearly from 29 February: only leap years", AddYearly, "02/29/1992", 5,
       {{"02/29/1992", "Sat"}, {"02/29/1996", "Thu"}}, 3, "02/29/1997"},
      {"monthly on the 31st: February and April skipped", AddMonthly, "01/31/1993", 4,
       {{"01/31/1993", "Sun"}, {"03/31/1993", "Wed"}}, 2, "05/31/1993"},
      {"weekly across the year end", AddWeekly, "12/25/1992", 3,
       {{"12/25/1992", "Fri"}, {"01/01/1993", "Fri"}, {"01/08/1993", "Fri"}}, 0, "01/15/1993"},
      {"bi-weekly across a 29-day February", AddBiweekly, "02/20/1992", 3,
       {{"02/20/1992", "Thu"}, {"03/05/1992", "Thu"}, {"03/19/1992", "Thu"}}, 0, "04/02/1992"},
      {"same weekday: the second Tuesday", AddSameWeekday, "03/09/1993", 3,
       {{"03/09/1993", "Tue"}, {"04/13/1993", "Tue"}, {"05/11/1993", "Tue"}}, 0, "06/08/1993"},
      {"same weekday: a fifth Friday only where the month has one", AddSameWeekday, "01/29/1993", 4,
       {{"01/29/1993", "Fri"}, {"04/30/1993", "Fri"}}, 2, "05/32/1993"},
  };
  // clang-format on
  for (DateOrder order : {DateOrder::MonthFirst, DateOrder::DayFirst}) {
    bool dayFirst = order == DateOrder::DayFirst;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.intent) + (dayFirst ? " (day-first)" : " (month-first)"));
      std::string entered = dayFirst ? DayFirst(c.entered) : c.entered;
      Outcome out = Generate(c.generate, order, entered, c.count);
      std::vector<std::string> expected;
      for (const Written& w : c.records) {
        expected.push_back((dayFirst ? DayFirst(w.date) : std::string(w.date)) + "|" + w.weekday + " Party");
      }
      EXPECT_EQ(out.records, expected);
      EXPECT_EQ(out.eventCount, expected.size());
      EXPECT_EQ(out.run.bells, uint32_t(c.bells));
      EXPECT_EQ(out.dateAfter, dayFirst ? DayFirst(c.dateAfter) : c.dateAfter);
    }
  }
}

struct StepCase {
  const char* intent;
  Generator generate;
  const char* entered;
  std::vector<const char*> dates;  // the two records written
};

TEST(RepeatEvents, EachSeriesStepsToItsNextDate) {
  // clang-format off
  const std::vector<StepCase> cases = {
      {"weekly into the next year", AddWeekly, "12/29/1993", {"12/29/1993", "01/05/1994"}},
      {"bi-weekly over a 28-day February", AddBiweekly, "02/20/1993", {"02/20/1993", "03/06/1993"}},
      {"bi-weekly over a 29-day February", AddBiweekly, "02/20/1992", {"02/20/1992", "03/05/1992"}},
      {"monthly from December to January", AddMonthly, "12/15/1993", {"12/15/1993", "01/15/1994"}},
      {"yearly keeps the typed separators", AddYearly, "12-25-1993", {"12-25-1993", "12-25-1994"}},
      {"the other series rebuild later dates with slashes", AddWeekly, "12.25.1993",
       {"12.25.1993", "01/01/1994"}},
      {"monthly keeps the separators of the entered date only", AddMonthly, "01-15-1993",
       {"01-15-1993", "02/15/1993"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    Outcome out = Generate(c.generate, DateOrder::MonthFirst, c.entered, 2);
    std::vector<std::string> dates;
    for (const std::string& r : out.records) dates.push_back(r.substr(0, r.find('|')));
    EXPECT_EQ(dates, std::vector<std::string>(c.dates.begin(), c.dates.end()));
  }
}

TEST(RepeatEvents, TheCenturyYearIsALeapYear) {
  Outcome out = Generate(AddYearly, DateOrder::MonthFirst, "02/29/1896", 5);
  ASSERT_EQ(out.records.size(), 2u);
  EXPECT_EQ(out.records[1], "02/29/1900|Wed Party") << "no century exception";
}

struct CountCase {
  const char* intent;
  Generator generate;
  int16_t count;
  int stored;
  size_t written;
};

TEST(RepeatEvents, TheCountIsCutToWhatTheFileCanStillHold) {
  // clang-format off
  const std::vector<CountCase> cases = {
      {"yearly, count 1: the entered date alone", AddYearly, 1, 0, 1},
      {"monthly, count 1", AddMonthly, 1, 0, 1},
      {"weekly, count 1", AddWeekly, 1, 0, 1},
      {"bi-weekly, count 1", AddBiweekly, 1, 0, 1},
      {"same weekday, count 1", AddSameWeekday, 1, 0, 1},
      {"count 0 writes nothing", AddWeekly, 0, 0, 0},
      {"a negative count writes nothing", AddMonthly, -3, 0, 0},
      {"595 stored: ten weekly dates give five", AddWeekly, 10, 595, 5},
      {"exactly the room left is written whole", AddBiweekly, 5, 595, 5},
      {"one more than the room left is cut by one", AddSameWeekday, 6, 595, 5},
      {"600 stored: a series writes nothing", AddWeekly, 3, 600, 0},
      {"more than 600 stored (written elsewhere): nothing either", AddYearly, 3, 605, 0},
      {"599 stored: a single event still goes in", Once, 0, 599, 1},
      {"600 stored: a single event is refused", Once, 0, 600, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    Outcome out = Generate(c.generate, DateOrder::MonthFirst, "03/15/1993", c.count, c.stored);
    EXPECT_EQ(out.records.size(), c.written);
    EXPECT_EQ(out.eventCount, c.stored + c.written);
  }
}

TEST(RepeatEvents, AProtectedFileGetsPlainPrefixesAndTheSameScrambledTextInEveryRecord) {
  // "Lunch" doubled byte by byte.
  const std::string scrambled = "\x98\xEA\xDC\xC6\xD0";
  Outcome series = Generate(AddWeekly, DateOrder::MonthFirst, "03/15/1993", 3, 0, "abc", "Lunch");
  EXPECT_EQ(series.records,
            (std::vector<std::string>{"03/15/1993|Mon " + scrambled, "03/22/1993|Mon " + scrambled,
                                      "03/29/1993|Mon " + scrambled}));
  EXPECT_EQ(series.textAfter, scrambled) << "the buffer is left scrambled, once";

  Outcome once = Generate(Once, DateOrder::MonthFirst, "03/16/1993", 0, 0, "abc", "Lunch");
  EXPECT_EQ(once.records, std::vector<std::string>{"03/16/1993|Tue " + scrambled});

  Outcome refused = Generate(Once, DateOrder::MonthFirst, "03/16/1993", 0, 600, "abc", "Lunch");
  EXPECT_EQ(refused.textAfter, "Lunch") << "a refused event is left as it was";
}

TEST(RepeatEvents, AppendEventWritesTheRecordAsItStandsAndLeavesTheFileOpen) {
  MorvelOnDos pc;
  pc.WriteFile(HostName, std::string(Header));
  bool openAfter = false;
  uint16_t counted = 0;
  pc.Run([&](Morvel& m) {
    StoreState& s = m.store();
    RefreshToday(m);
    s.EventFile = EventFile;
    s.FileProtected = 1;  // AppendEvent never scrambles: its callers do
    s.DateBuffer = "12/25/1993";
    s.TextBuffer = "Party";
    AppendEvent(m);
    openAfter = rt::TextFile(m, s.eventFileRec).IsOpen();
    CountEvents(m);  // the next open closes the append first
    counted = s.EventCount;
  });
  EXPECT_TRUE(openAfter);
  EXPECT_EQ(counted, 1);
  EXPECT_EQ(pc.ReadFile(HostName), "14 \r\n12/25/1993\r\nSat Party\r\n");
}

TEST(RepeatEvents, AnEventFileThatCannotBeOpenedStopsTheProgramWithItsError) {
  MorvelOnDos pc;
  bool afterAppend = false;
  auto run = pc.Run([&](Morvel& m) {
    RefreshToday(m);
    m.store().EventFile = "C:\\MISSING";
    m.store().DateBuffer = "12/25/1993";
    m.store().TextBuffer = "Party";
    AppendEvent(m);
    afterAppend = true;
  });
  EXPECT_FALSE(afterAppend);
  EXPECT_EQ(run.exec.exitCode, 2) << "run-time error 2, file not found";
}

}  // namespace
}  // namespace morvel
