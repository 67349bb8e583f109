#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dates/clock_fixture.h"
#include "store/event_table.h"

namespace morvel::testing {
namespace {

struct Record {
  std::string date;
  std::string text;
};

class SortTest : public ::testing::Test, public MorvelWithClock {
 protected:
  // The records in slots 1.. and SortLimit as SortEventFile leaves it after a load.
  void Load(const std::vector<Record>& records) {
    StoreState& s = m.store();
    for (size_t i = 0; i < records.size(); ++i) {
      s.Slot(int(i) + 1).date = records[i].date;
      s.Slot(int(i) + 1).text = records[i].text;
    }
    s.SortLimit = uint16_t(records.size() + 1);
  }
  void SortBoth() {
    SortByDate(m);
    SortByTime(m);
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (int i = 1; i < m.store().SortLimit; ++i) out.push_back(m.store().Slot(i).text.str());
    return out;
  }
  std::string Letters() {
    std::string out;
    for (const auto& t : Texts()) out += t.back();
    return out;
  }
};

TEST_F(SortTest, TheFirstGapIsAPowerOfTwoBelowHalfTheLimit) {
  struct Case {
    int sortLimit;
    int gap;
  };
  const std::vector<Case> cases = {{1, 0},  {2, 0},  {3, 1},     {4, 2},     {7, 2},    {8, 4},
                                   {11, 4}, {16, 8}, {511, 128}, {512, 256}, {601, 256}};
  for (const auto& c : cases) EXPECT_EQ(FirstGap(c.sortLimit), c.gap) << "SortLimit " << c.sortLimit;
}

// Records of one date with no times show the gap sequence: every equal pair the passes meet is
// exchanged, so the order they end in depends on each gap used (worked out by hand from the
// passes with gaps 1; 2, 1; 4, 2, 1; 8, 4, 2, 1).
TEST_F(SortTest, EqualDateKeysAreExchangedByEveryPass) {
  struct Case {
    const char* intent;
    int records;
    const char* order;
  };
  const std::vector<Case> cases = {
      {"one record is left alone", 1, "A"},    {"two records of one date come out exchanged", 2, "BA"},
      {"three: gaps 2, 1", 3, "ABC"},          {"four: gaps 2, 1", 4, "BADC"},
      {"ten: gaps 4, 2, 1", 10, "JIHGFEDCBA"}, {"seventeen: gaps 8, 4, 2, 1", 17, "AFGHEBCDINOPMJKLQ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    std::vector<Record> records;
    for (int i = 0; i < c.records; ++i)
      records.push_back({"03/15/1993", std::string("Mon note ") + char('A' + i)});
    Load(records);
    SortBoth();
    EXPECT_EQ(Letters(), c.order);
  }
}

TEST_F(SortTest, SortByTimeOrdersOneDateByTheTimeOfDay) {
  struct Case {
    const char* intent;
    std::vector<Record> records;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"a one-digit hour lines up with two-digit ones",
       {{"03/15/1993", "Mon 9:30 PM dinner"}, {"03/15/1993", "Mon 10:00 AM dentist"}},
       {"Mon 10:00 AM dentist", "Mon 9:30 PM dinner"}},
      {"12:15 PM counts as 24:15 and sorts after 11:00 PM",
       {{"03/15/1993", "Mon 12:15 PM lunch"}, {"03/15/1993", "Mon 11:00 PM late"}},
       {"Mon 11:00 PM late", "Mon 12:15 PM lunch"}},
      {"lower-case pm counts too",
       {{"03/15/1993", "Mon 1:00 pm x"}, {"03/15/1993", "Mon 11:00 am y"}},
       {"Mon 11:00 am y", "Mon 1:00 pm x"}},
      {"24-hour times",
       {{"03/15/1993", "Mon 14:00 b"}, {"03/15/1993", "Mon 08:05 a"}, {"03/15/1993", "Mon 23:59 c"}},
       {"Mon 08:05 a", "Mon 14:00 b", "Mon 23:59 c"}},
      {"a text with no time counts as its first two characters' minutes against a timed one",
       {{"03/15/1993", "Mon 10:00 call"}, {"03/15/1993", "Mon dentist"}},
       {"Mon dentist", "Mon 10:00 call"}},
      {"the date sort comes first; times only order one date",
       {{"03/16/1993", "Tue 8:00 AM a"}, {"03/15/1993", "Mon 11:00 PM b"}, {"03/15/1993", "Mon 7:00 AM c"}},
       {"Mon 7:00 AM c", "Mon 11:00 PM b", "Tue 8:00 AM a"}},
      {"dates must be equal as text: another separator is another date",
       {{"03/15/1993", "Mon 8:00 a"}, {"03-15-1993", "Mon 9:00 b"}},
       {"Mon 9:00 b", "Mon 8:00 a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    Load(c.records);
    SortBoth();
    EXPECT_EQ(Texts(), c.texts);
  }
}

TEST_F(SortTest, EqualTimesAreNeverExchanged) {
  // The date sort exchanges the two; the time sort then leaves them as they are.
  Load({{"03/15/1993", "Mon 10:00 A"}, {"03/15/1993", "Mon 10:00 B"}});
  SortByDate(m);
  ASSERT_EQ(Letters(), "BA");
  SortByTime(m);
  EXPECT_EQ(Letters(), "BA");
}

TEST_F(SortTest, TheSmallestDateInTheLastSlotEndsInSlotOne) {
  for (int n : {2, 3, 10, 64, 65, 600}) {
    SCOPED_TRACE(n);
    std::vector<Record> records;
    for (int i = 0; i < n - 1; ++i) records.push_back({"06/01/1993", "Tue later"});
    records.push_back({"01/01/1993", "Fri first"});
    Load(records);
    SortBoth();
    EXPECT_EQ(m.store().Slot(1).text.str(), "Fri first");
  }
}

TEST_F(SortTest, DayFirstDatesSortByYearMonthDay) {
  m.dates().dateOrder = DateOrder::DayFirst;
  Load({{"01/02/1993", "Mon c"}, {"31/01/1993", "Sun b"}, {"15/12/1992", "Tue a"}, {"02/01/1993", "Sat x"}});
  SortBoth();
  EXPECT_EQ(Letters(), "axbc");
}

TEST_F(SortTest, ScrambledTextsOrderOneDateByTheDateSortAlone) {
  // In a protected file the time window holds doubled bytes: no colon, no time order.
  Load({{"03/15/1993", "Mon \x72\x74\x60\x66"}, {"03/15/1993", "Mon \x62\x60"}});
  SortBoth();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Mon \x62\x60", "Mon \x72\x74\x60\x66"}));
}

TEST_F(SortTest, AFullTableEndsInDateAndTimeOrder) {
  std::mt19937 random(1993);
  std::vector<Record> records;
  for (int i = 0; i < EventTableSlots; ++i) {
    char date[11], text[40];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", int(random() % 3 + 1), int(random() % 5 + 1),
                  int(1992 + random() % 2));
    std::snprintf(text, sizeof text, "Mon %02d:%02d slot %d", int(random() % 24), int(random() % 60), i);
    records.push_back({date, text});
  }
  Load(records);
  SortBoth();
  auto key = [](const EventRecord& r) {
    std::string d = r.date.str();
    return d.substr(6, 4) + d.substr(0, 2) + d.substr(3, 2) + r.text.str().substr(4, 5);
  };
  for (int i = 1; i < EventTableSlots; ++i) {
    ASSERT_LE(key(m.store().Slot(i)), key(m.store().Slot(i + 1))) << "slot " << i;
  }
}

}  // namespace
}  // namespace morvel::testing
