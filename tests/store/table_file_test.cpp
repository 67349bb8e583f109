#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dates/dates.h"
#include "platform/runtime/text_file.h"
#include "store/event_file.h"
#include "store/event_table.h"
#include "store/store_dos_fixture.h"

namespace morvel::testing {
namespace {

class TableFileTest : public ::testing::Test, public StoreOnDos {
 protected:
  static std::vector<FileRecord> Slots(Morvel& m, int from, int to) {
    std::vector<FileRecord> out;
    for (int i = from; i <= to; ++i)
      out.push_back({m.store().Slot(i).date.str(), m.store().Slot(i).text.str()});
    return out;
  }
};

void ExpectRecords(const std::vector<FileRecord>& got, const std::vector<FileRecord>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].date, want[i].date) << "record " << i + 1;
    EXPECT_EQ(got[i].text, want[i].text) << "record " << i + 1;
  }
}

std::string Doubled(std::string_view s) {
  std::string out;
  for (char c : s) out += char(uint8_t(c) << 1);
  return out;
}

TEST_F(TableFileTest, LoadTableGivesPlainTextsCutTo69) {
  const std::string long80 = "Tue " + std::string(76, 'q');
  struct Case {
    const char* intent;
    std::string bytes;
    bool protectedFile;
    int nextSlot;
    std::vector<FileRecord> slots;
  };
  const std::vector<Case> cases = {
      {"a header alone yields one empty slot", "7 \r\n", false, 2, {{"", ""}}},
      {"plain texts stay as stored",
       "7 \r\n03/15/1993\r\nMon a\r\n03/16/1993\r\n" + long80 + "\r\n",
       false,
       3,
       {{"03/15/1993", "Mon a"}, {"03/16/1993", long80.substr(0, 69)}}},
      {"a protected file is unscrambled behind the prefix",
       "7 " + Doubled("pw") + "\r\n03/15/1993\r\nMon " + Doubled("dentist") + "\r\n",
       true,
       2,
       {{"03/15/1993", "Mon dentist"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteFile(c.bytes);
    std::vector<FileRecord> slots;
    int nextSlot = 0;
    RunMorvel([&](Morvel& m) {
      m.store().FileProtected = c.protectedFile;
      m.store().Slot(5).date = "stale";
      LoadTable(m);
      nextSlot = m.store().NextSlot;
      slots = Slots(m, 1, nextSlot - 1);
      EXPECT_TRUE(m.store().Slot(5).date.Empty()) << "the table is cleared first";
      EXPECT_EQ(int(m.dates().DaysNotice), 7);
    });
    EXPECT_EQ(nextSlot, c.nextSlot);
    ExpectRecords(slots, c.slots);
  }
}

TEST_F(TableFileTest, LoadTableStoredKeepsTheStoredFormAndClosesTheFile) {
  const std::string scrambled = "Mon " + Doubled("dentist");
  WriteFile("7 " + Doubled("pw") + "\r\n03/15/1993\r\n" + scrambled + "\r\n03/16/1993\r\nTue b\r\n");
  std::vector<FileRecord> slots;
  bool open = true;
  auto result = RunMorvel([&](Morvel& m) {
    m.store().FileProtected = 1;
    OpenEventFile(m, rt::Tested);
    ParseHeader(m);
    LoadTableStored(m);
    slots = Slots(m, 1, m.store().NextSlot - 1);
    open = rt::TextFile(m, m.store().eventFileRec).IsOpen();
  });
  EXPECT_EQ(result.exitCode, 0);
  ExpectRecords(slots, {{"03/15/1993", scrambled}, {"03/16/1993", "Tue b"}});
  EXPECT_FALSE(open);
}

TEST_F(TableFileTest, LoadTableStoredStopsTheProgramWhenAReadFails) {
  WriteFile(EventFileBytes("7 ", NumberedRecords(400)));
  bool returned = false;
  auto result = RunMorvel([&](Morvel& m) {
    OpenEventFile(m, rt::Tested);
    ParseHeader(m);
    // From here on every disk read fails: the next read of the file raises a critical error.
    machine::Machine& mach = m.machine();
    machine::FarPtr old = mach.Vector(0x13);
    mach.SetVector(0x13, m.InstallRoutine([&mach, old](machine::Registers& r) {
      if (r.ah() != 0x02) return mach.CallHandler(old, r);
      r.ah(0x80);  // time-out: the drive is not ready
      r.SetCarry(true);
    }));
    LoadTableStored(m);
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(result.exitCode, 152) << "run-time error 152, drive not ready";
}

TEST_F(TableFileTest, SortEventFileShowsTheWaitWindowAndSortsTheStoredTable) {
  WriteFile(EventFileBytes("7 ", {{"03/16/1993", "Tue 9:30 PM b"},
                                  {"03/15/1993", "Mon late"},
                                  {"03/16/1993", "Tue 10:00 AM a"},
                                  {"01/02/1992", "Thu first"}}));
  std::vector<FileRecord> slots;
  int nextSlot = 0, sortLimit = 0;
  RunMorvel([&](Morvel& m) {
    m.colours().DialogText = 15;
    m.colours().DialogBackground = 1;
    SortEventFile(m);
    nextSlot = m.store().NextSlot;
    sortLimit = m.store().SortLimit;
    slots = Slots(m, 1, 4);
  });
  EXPECT_EQ(nextSlot, 5);
  EXPECT_EQ(sortLimit, 5);
  ExpectRecords(slots, {{"01/02/1992", "Thu first"},
                        {"03/15/1993", "Mon late"},
                        {"03/16/1993", "Tue 10:00 AM a"},
                        {"03/16/1993", "Tue 9:30 PM b"}});
  // The window: corners at column 8, row 8 and column 40, row 12; its text at row 2, column 3 inside.
  const machine::Memory& mem = mach().memory();
  auto cell = [&](int row, int column) {
    return mem.Byte({0xB800, uint16_t(((row - 1) * 80 + column - 1) * 2)});
  };
  auto attr = [&](int row, int column) {
    return mem.Byte({0xB800, uint16_t(((row - 1) * 80 + column - 1) * 2 + 1)});
  };
  EXPECT_EQ(cell(8, 8), 0xC9);
  EXPECT_EQ(cell(12, 40), 0xBC);
  std::string text;
  for (int column = 10; column < 10 + 24; ++column) text += char(cell(9, column));
  EXPECT_EQ(text, "WAIT...sorting data base");
  EXPECT_EQ(attr(9, 10), 0x1F) << "white on blue, the dialog colours";
}

TEST_F(TableFileTest, SortEventFileOnAFileWithoutRecordsLeavesOneEmptySlot) {
  WriteFile("7 \r\n");
  int nextSlot = 0;
  RunMorvel([&](Morvel& m) {
    SortEventFile(m);
    nextSlot = m.store().NextSlot;
  });
  EXPECT_EQ(nextSlot, 2);
  EXPECT_EQ(mach().memory().Byte({0xB800, uint16_t(((8 - 1) * 80 + 8 - 1) * 2)}), 0xC9)
      << "the window is still shown";
}

TEST_F(TableFileTest, SaveTableWritesTheHeaderAndTheFilledSlotsOnly) {
  struct Case {
    const char* intent;
    int16_t daysNotice;
    const char* password;
    std::vector<FileRecord> slots;  // an empty date: a deleted slot
    std::string bytes;
    uint16_t count;
  };
  const std::vector<Case> cases = {
      {"slots 2 and 5 deleted",
       14,
       "",
       {{"03/15/1993", "Mon a"},
        {"", "Tue gone"},
        {"03/17/1993", "Wed c"},
        {"03/18/1993", "Thu d"},
        {"", ""},
        {"03/20/1993", "Sat f"}},
       "14 \r\n03/15/1993\r\nMon a\r\n03/17/1993\r\nWed c\r\n03/18/1993\r\nThu d\r\n03/20/1993\r\nSat f\r\n",
       4},
      {"every record deleted: the header alone", 7, "", {{"", "Mon a"}, {"", "Tue b"}}, "7 \r\n", 0},
      {"a protected file's header",
       -3,
       "ab",
       {{"03/15/1993", "Mon \xC2"}},
       "-3 \xC2\xC4\r\n03/15/1993\r\nMon \xC2\r\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteFile("0 \r\nold contents\r\n");
    uint16_t count = 0;
    RunMorvel([&](Morvel& m) {
      m.dates().DaysNotice = c.daysNotice;
      m.store().EventPassword = c.password;
      for (size_t i = 0; i < c.slots.size(); ++i) {
        m.store().Slot(int(i) + 1).date = c.slots[i].date;
        m.store().Slot(int(i) + 1).text = c.slots[i].text;
      }
      m.store().NextSlot = uint16_t(c.slots.size() + 1);
      SaveTable(m);
      count = m.store().EventCount;
    });
    EXPECT_EQ(ReadFile(), c.bytes);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(Names(), std::vector<std::string>{HostName}) << "nothing is left beside the file";
  }
}

TEST_F(TableFileTest, AnAddedEventIsSortedIntoItsPlace) {
  WriteFile(
      EventFileBytes("7 ", {{"03/15/1993", "Mon a"}, {"03/17/1993", "Wed c"}, {"03/16/1993", "Tue b"}}));
  RunMorvel([&](Morvel& m) {
    SortEventFile(m);
    SaveTable(m);
    EXPECT_EQ(int(m.store().EventCount), 3);
  });
  EXPECT_EQ(
      ReadFile(),
      EventFileBytes("7 ", {{"03/15/1993", "Mon a"}, {"03/16/1993", "Tue b"}, {"03/17/1993", "Wed c"}}));
}

}  // namespace
}  // namespace morvel::testing
