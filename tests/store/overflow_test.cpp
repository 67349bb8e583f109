#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mainscreen/flush_menu.h"
#include "store/event_file.h"
#include "store/event_table.h"
#include "store/store_dos_fixture.h"

// A file of more than 600 records: the table holds the first 600 and every rewrite carries the
// rest over unchanged behind them.

namespace morvel::testing {
namespace {

class OverflowTest : public ::testing::Test, public StoreOnDos {
 protected:
  // Records i = first..first+n-1 dated so that a sort reverses them.
  static std::vector<FileRecord> Descending(int n) {
    std::vector<FileRecord> out = NumberedRecords(n);
    std::reverse(out.begin(), out.end());
    return out;
  }
  // n records numbered from 1000, dated in 1992: before every record of NumberedRecords.
  static std::vector<FileRecord> Earlier(int n) {
    std::vector<FileRecord> out = NumberedRecords(n, 1000);
    for (FileRecord& r : out) r.date.replace(6, 4, "1992");
    return out;
  }
  static std::vector<FileRecord> Join(std::vector<FileRecord> a, const std::vector<FileRecord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(OverflowTest, SortingSortsTheFirst600AndKeepsTheRestBehindThem) {
  std::vector<FileRecord> records = Descending(650);
  WriteFile(EventFileBytes("7 ", records));
  int nextSlot = 0;
  uint16_t count = 0;
  auto result = RunMorvel([&](Morvel& m) {
    SortEventFile(m);
    nextSlot = m.store().NextSlot;
    SaveTable(m);
    count = m.store().EventCount;
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(nextSlot, 601) << "the table never holds more than 600";
  std::vector<FileRecord> first600(records.begin(), records.begin() + 600);
  std::reverse(first600.begin(), first600.end());
  std::vector<FileRecord> rest(records.begin() + 600, records.end());
  EXPECT_EQ(ReadFile(), EventFileBytes("7 ", Join(first600, rest)));
  EXPECT_EQ(count, 650);
}

TEST_F(OverflowTest, TheRewritesOfEveryCommandKeepTheRecordsBeyond600) {
  const std::vector<FileRecord> records = NumberedRecords(640);
  auto without = [&](std::vector<int> gone) {
    std::vector<FileRecord> out;
    for (int i = 0; i < int(records.size()); ++i) {
      if (std::find(gone.begin(), gone.end(), i) == gone.end()) out.push_back(records[i]);
    }
    return out;
  };
  struct Case {
    const char* intent;
    std::function<void(Morvel&)> command;
    std::string header;
    std::vector<FileRecord> kept;
  };
  const std::vector<Case> cases = {
      {"the editor deletes a record it loaded",
       [](Morvel& m) {
         LoadTable(m);
         m.store().Slot(3).date.Clear();
         SaveTable(m);
       },
       "7 ", without({2})},
      {"a new days notice rewrites every record",
       [](Morvel& m) {
         OpenEventFile(m, rt::Tested);
         ParseHeader(m);
         m.dates().DaysNotice = 30;
         LoadTableStored(m);
         SaveTable(m);
       },
       "30 ", records},
      {"a flush by event empties loaded slots",
       [](Morvel& m) {
         ClearTable(m);
         OpenEventFile(m, rt::Tested);
         ParseHeader(m);
         LoadTableStored(m);
         m.store().Slot(1).date.Clear();
         m.store().Slot(600).date.Clear();
         SaveTable(m);
       },
       "7 ", without({0, 599})},
      {"a flush before a date keeps what stays and carries the rest over",
       [](Morvel& m) {
         ClearTable(m);
         m.visit().SearchText = "01/06/1993";  // after the first five records
         FlushPriorToCutOff(m);
         SaveTable(m);
       },
       "7 ", without({0, 1, 2, 3, 4})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteFile(EventFileBytes("7 ", records));
    uint16_t count = 0;
    auto result = RunMorvel([&](Morvel& m) {
      c.command(m);
      count = m.store().EventCount;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFile(), EventFileBytes(c.header, c.kept));
    EXPECT_EQ(count, c.kept.size());
  }
}

TEST_F(OverflowTest, RecordsBeyond600AreCarriedOverWhateverTheirLength) {
  std::vector<FileRecord> records = NumberedRecords(602);
  records[600].text = "Mon " + std::string(300, 'x');           // longer than any line buffer
  records[601].date = "03/15/1993 with a note after the date";  // longer than a date
  WriteFile(EventFileBytes("7 ", records));
  auto result = RunMorvel([](Morvel& m) {
    LoadTable(m);
    SaveTable(m);
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadFile(), EventFileBytes("7 ", records));
}

TEST_F(OverflowTest, AFullTableIsNoOverflow) {
  for (int n : {599, 600, 601}) {
    SCOPED_TRACE(n);
    std::vector<FileRecord> records = NumberedRecords(n);
    WriteFile(EventFileBytes("7 ", records));
    bool overflow = true;
    RunMorvel([&](Morvel& m) {
      LoadTable(m);
      overflow = m.store().tableOverflow;
      SaveTable(m);
    });
    EXPECT_EQ(overflow, n > 600);
    EXPECT_EQ(ReadFile(), EventFileBytes("7 ", records)) << "nothing lost, nothing twice";
  }
}

TEST_F(OverflowTest, ALaterLoadForgetsAnEarlierOverflow) {
  // An overflowing load, then a flush before a date that keeps a few: only those are written.
  WriteFile(EventFileBytes("7 ", Join(NumberedRecords(2), Earlier(608))));
  RunMorvel([&](Morvel& m) {
    SortEventFile(m);
    ClearTable(m);
    m.visit().SearchText = "01/01/1993";  // the first day of NumberedRecords
    FlushPriorToCutOff(m);
    SaveTable(m);
  });
  EXPECT_EQ(ReadFile(), EventFileBytes("7 ", NumberedRecords(2)));
}

}  // namespace
}  // namespace morvel::testing
