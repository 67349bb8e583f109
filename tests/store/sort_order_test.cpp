/*
 * Checks that SortByDate and SortByTime reorder the event table exactly as two slow, literal
 * versions of the same walks do. The test makes its tables with a seeded generator, one maker for
 * each kind of data, at many sizes and in both date orders. It first records what the plain walks
 * leave, then loads the same records again and runs the real sorts on them. Both sides work on the
 * fixture's one StoreState, so a fresh comparison has to start with Load.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dates/clock_fixture.h"
#include "store/event_table.h"

// The sorts against the plain walks they stand for: both passes exactly as the sort's steps
// describe them, exchange by exchange through the temporaries, kept here as the definition of
// the order. The sorts must leave every table in the very same order, ties included: the same
// permutation, not just some date and time order.

namespace morvel::testing {
namespace {

namespace plain {
constexpr int PrefixLength = 4;
constexpr int TimeWindow = 8;

// Slot a is saved first because its fields are overwritten before b receives them. The saved copy
// lives in the store, so an exchange also changes swapDate and swapText.
void Exchange(StoreState& s, int a, int b) {
  s.swapDate = s.Slot(a).date;
  s.swapText = s.Slot(a).text;
  s.Slot(a).date = s.Slot(b).date;
  s.Slot(a).text = s.Slot(b).text;
  s.Slot(b).date = s.swapDate;
  s.Slot(b).text = s.swapText;
}

// The parts are taken by position and the separators are ignored: 03/15/1993 month first and
// 15/03/1993 day first both give 19930315. Keys are compared as text, which follows the calendar
// as long as a date has its full ten characters.
std::string DateKey(std::string_view date, DateOrder order) {
  std::string month = order == DateOrder::MonthFirst ? rt::Copy(date, 1, 2) : rt::Copy(date, 4, 2);
  std::string day = order == DateOrder::MonthFirst ? rt::Copy(date, 4, 2) : rt::Copy(date, 1, 2);
  return rt::Copy(date, 7, 4) + month + day;
}

// Takes the eight characters behind the four-character prefix. A one-digit hour leaves a blank at
// the end: "Mon 9:30 PM dinner" gives "9:30 PM ", which the leading zero turns into "09:30 PM". A
// window cut short by the end of the text gets no zero.
std::string TimeWindowOf(std::string_view text) {
  std::string w = rt::Copy(text, PrefixLength + 1, TimeWindow);
  if (w.size() == size_t(TimeWindow) && w[TimeWindow - 1] == ' ') w = rt::Copy("0" + w, 1, TimeWindow);
  return w;
}

// PM adds twelve hours whatever the hour is: 09:30 PM is 21 * 60 + 30 = 1290, 12:15 PM becomes 24
// * 60 + 15 = 1455, and 12:00 AM stays at 720. Without a colon c is 0, so the hour text is empty
// and the first two characters are read as the minutes.
int TimeOf(std::string_view window) {
  std::string w = rt::UpCase(window);
  int c = rt::Pos(":", w);
  std::string hourText = c == 0 ? std::string() : rt::Copy(w, 1, std::min(c - 1, 2));
  std::string minuteText = rt::Copy(w, c + 1, 2);
  long hour = rt::ToNumber(hourText);
  long minute = rt::ToNumber(minuteText);
  if (rt::Pos("PM", w) > 0) hour += 12;
  return int(hour * 60 + minute);
}

void SortByDate(StoreState& s, DateOrder order) {
  // With fewer than two records FirstGap gives 0 and no pass runs; otherwise the gap halves down
  // to 1.
  for (int g = FirstGap(s.SortLimit); g > 0; g /= 2) {
    for (int i = 1; i < s.SortLimit - g; ++i) {
      for (int j = i; j >= 1; j -= g) {
        // Only a strictly smaller key ends the walk, so equal keys are exchanged and the walk goes
        // on down. Three records A B C of one date become C B A with gap 2, then B C A, B A C and
        // A B C again with gap 1.
        if (DateKey(s.Slot(j).date, order) < DateKey(s.Slot(j + g).date, order)) break;
        Exchange(s, j, j + g);
      }
    }
  }
}

void SortByTime(StoreState& s) {
  for (int g = FirstGap(s.SortLimit); g > 0; g /= 2) {
    for (int i = 1; i < s.SortLimit - g; ++i) {
      // Dates are compared here as whole texts, not as keys, and the first unequal pair ends the
      // walk. 03/15/1993 and 03-15-1993 share a key but are not ordered by time.
      for (int j = i; j >= 1 && s.Slot(j).date.view() == s.Slot(j + g).date.view(); j -= g) {
        std::string lower = TimeWindowOf(s.Slot(j).text);
        std::string upper = TimeWindowOf(s.Slot(j + g).text);
        // The continue still lowers j by the gap, so a pair without times is passed over and the
        // pairs below it are still compared.
        if (rt::Pos(":", lower) == 0 && rt::Pos(":", upper) == 0) continue;
        // Strictly earlier, so equal times stay put. Unlike the date walk, this one does not stop
        // at a pair that is already in order.
        if (TimeOf(upper) < TimeOf(lower)) Exchange(s, j, j + g);
      }
    }
  }
}
}  // namespace plain

struct Record {
  std::string date;
  std::string text;
  bool operator==(const Record&) const = default;
};

// Record `i` of `n` for a table; every text ends in its own number, so that any two orders of
// the same records tell apart.
using Maker = std::function<Record(int i, int n, std::mt19937& random)>;

std::string Date(int month, int day, int year) {
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", month, day, year);
  return date;
}

std::string Numbered(std::string text, int i) {
  return text + " #" + std::to_string(i);
}

// A time of day as people type it: a one- or two-digit hour, AM, PM, pm or nothing after it.
std::string TimeOfDay(std::mt19937& random) {
  static const char* const Suffixes[] = {" AM ", " PM ", " pm ", " "};
  char time[16];
  // The three draws are arguments of one call, so their order is up to the compiler. No result
  // depends on it, since both sides sort the same records.
  std::snprintf(time, sizeof time, "%u:%02u%s", unsigned(random() % 12 + 1), unsigned(random() % 4 * 15),
                Suffixes[random() % 4]);
  return time;
}

class SortOrderTest : public ::testing::Test, public MorvelWithClock {
 protected:
  void Load(const std::vector<Record>& records) {
    StoreState& s = m.store();
    ClearTable(m);
    for (size_t i = 0; i < records.size(); ++i) {
      s.Slot(int(i) + 1).date = records[i].date;
      s.Slot(int(i) + 1).text = records[i].text;
    }
    // One past the last record, as slots count from 1: three records give 4, none gives 1.
    s.SortLimit = uint16_t(records.size() + 1);
  }
  std::vector<Record> Table() {
    std::vector<Record> out;
    for (int i = 1; i < m.store().SortLimit; ++i) {
      out.push_back({m.store().Slot(i).date.str(), m.store().Slot(i).text.str()});
    }
    return out;
  }
};

TEST_F(SortOrderTest, BothSortsLeaveTheOrderOfThePlainWalks) {
  struct Case {
    const char* intent;
    Maker make;
  };
  const std::vector<Case> cases = {
      {"dates over two years in no order, a third with a time",
       [](int i, int, std::mt19937& r) {
         std::string prefix = r() % 3 == 0 ? "Mon " + TimeOfDay(r) : "Tue ";
         return Record{Date(int(r() % 12 + 1), int(r() % 28 + 1), int(1993 + r() % 2)),
                       Numbered(prefix + "x", i)};
       }},
      {"all on one date, no times",
       [](int i, int, std::mt19937&) {
         return Record{"03/15/1993", Numbered("Mon note", i)};
       }},
      {"all on one date, each with a time",
       [](int i, int, std::mt19937& r) {
         return Record{"03/15/1993", Numbered("Mon " + TimeOfDay(r) + "x", i)};
       }},
      {"all on one date, times and texts without one mixed (the exchanges do not make an order)",
       [](int i, int, std::mt19937& r) {
         // Without a time the number stands where the minutes are read, so "17 no time" counts as
         // 17 against a timed text, below the earliest time drawn, 1:00, which is 60.
         std::string text =
             r() % 2 ? "Mon " + TimeOfDay(r) + "x" : "Mon " + std::to_string(r() % 30) + " no time";
         return Record{"03/15/1993", Numbered(text, i)};
       }},
      {"three dates and four times: ties everywhere",
       [](int i, int, std::mt19937& r) {
         static const char* const Times[] = {"Mon 9:00 AM ", "Mon 10:00 AM ", "Mon 9:00 AM ", "Mon lunch "};
         return Record{Date(3, int(15 + r() % 3), 1993), Numbered(Times[r() % 4], i)};
       }},
      {"already in date and time order",
       [](int i, int, std::mt19937&) {
         char time[16];
         std::snprintf(time, sizeof time, "Mon %02d:%02d ", i % 4 * 6, i % 60);
         // Four records a day, 28 days a month: record 5 is 01/02/1993 at 06:05. Read day first,
         // the order holds only up to record 111, because record 112 is 02/01/1993.
         return Record{Date(1 + i / 4 / 28 % 12, 1 + i / 4 % 28, 1993), Numbered(time, i)};
       }},
      {"in reverse date and time order",
       [](int i, int n, std::mt19937&) {
         int k = n - 1 - i;
         char time[16];
         std::snprintf(time, sizeof time, "Mon %02d:%02d ", k % 4 * 6, k % 60);
         return Record{Date(1 + k / 4 / 28 % 12, 1 + k / 4 % 28, 1993), Numbered(time, i)};
       }},
      {"one date written several ways, short dates and empty ones: equal keys, other dates",
       [](int i, int, std::mt19937& r) {
         // The last two keys differ by a trailing NUL alone: the shorter is less.
         static const std::string Dates[] = {"03/15/1993", "03-15-1993", "03.15.1993", "3/15/93",
                                             "",           "03/15",      "15/03/1993", "03/15/1993 ",
                                             "03/1",       {"03/1\0", 5}};
         // The first three spellings all give the key 19930315 month first, so the date sort
         // exchanges them while the time sort keeps them apart.
         return Record{Dates[r() % 10], Numbered("Mon " + TimeOfDay(r), i)};
       }},
      {"scrambled texts: any bytes, now and then a colon",
       [](int i, int, std::mt19937& r) {
         std::string text = "Mon ";
         for (int k = 0; k < 8; ++k) text += r() % 6 == 0 ? ':' : char(r() % 256);
         return Record{Date(3, int(15 + r() % 2), 1993), Numbered(text, i)};
       }},
  };
  // FirstGap doubles when the limit reaches a power of two, which is one record fewer: 7 records
  // give limit 8 and gap 4, 6 records give gap 2. The sizes therefore crowd around these steps.
  const std::vector<int> sizes = {
      0,  1,  2,  3,  4,   5,   6,   7,   8,   9,   10,  11,  15,  16,  17,  31,  32,
      33, 63, 64, 65, 100, 127, 128, 129, 255, 256, 257, 300, 511, 512, 513, 599, EventTableSlots};
  for (const auto& c : cases) {
    for (DateOrder order : {DateOrder::MonthFirst, DateOrder::DayFirst}) {
      for (int n : sizes) {
        SCOPED_TRACE(::testing::Message() << c.intent << ", " << n << " records"
                                          << (order == DateOrder::DayFirst ? ", day first" : ""));
        // Seeded by size alone, so both date orders get the same records and a failing table can
        // be made again.
        std::mt19937 random(uint32_t(n * 7 + 1));
        std::vector<Record> records;
        for (int i = 0; i < n; ++i) records.push_back(c.make(i, n, random));
        m.dates().dateOrder = order;

        // The date sort alone, the time sort alone (on a table in no date order), and both.
        Load(records);
        plain::SortByDate(m.store(), order);
        const std::vector<Record> byDate = Table();
        plain::SortByTime(m.store());
        const std::vector<Record> byBoth = Table();
        Load(records);
        plain::SortByTime(m.store());
        const std::vector<Record> byTime = Table();

        Load(records);
        SortByDate(m);
        ASSERT_EQ(Table(), byDate) << "the date sort";
        // Runs on the table just shown to equal byDate, so a difference found after it comes from
        // the time sort.
        SortByTime(m);
        ASSERT_EQ(Table(), byBoth) << "the date sort, then the time sort";
        Load(records);
        SortByTime(m);
        ASSERT_EQ(Table(), byTime) << "the time sort alone";
      }
    }
  }
}

}  // namespace
}  // namespace morvel::testing
