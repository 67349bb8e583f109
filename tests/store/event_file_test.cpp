#include "store/event_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dates/dates.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/kernel.h"
#include "store/event_table.h"
#include "store/store_dos_fixture.h"

namespace morvel::testing {
namespace {

class EventFileTest : public ::testing::Test, public StoreOnDos {};

struct ReadCase {
  const char* intent;
  std::string bytes;
  int16_t daysNotice;
  std::string password;
  std::vector<FileRecord> records;
};

TEST_F(EventFileTest, ReadingTheFileGivesHeaderValuesAndRecords) {
  const std::string longText = "Mon " + std::string(96, 'x');
  const std::vector<ReadCase> cases = {
      {"a zero-length file", "", 0, "", {}},
      {"a header alone", "14 \r\n", 14, "", {}},
      {"a header with no space and no line end", "30", 30, "", {}},
      {"a protected header", std::string("7 \xC2\xC4\r\n"), 7, "ab", {}},
      {"two records",
       "7 \r\n03/15/1993\r\nMon a\r\n03/16/1993\r\nTue b\r\n",
       7,
       "",
       {{"03/15/1993", "Mon a"}, {"03/16/1993", "Tue b"}}},
      {"a last line without CR LF still reads",
       "7 \r\n03/15/1993\r\nMon a",
       7,
       "",
       {{"03/15/1993", "Mon a"}}},
      {"a text line is cut to 80 and the rest skipped",
       "7 \r\n03/15/1993\r\n" + longText + "\r\n03/16/1993\r\nTue b\r\n",
       7,
       "",
       {{"03/15/1993", longText.substr(0, 80)}, {"03/16/1993", "Tue b"}}},
      {"a date line is cut to 10",
       "7 \r\n03/15/1993 and more\r\nMon a\r\n",
       7,
       "",
       {{"03/15/1993", "Mon a"}}},
      {"a missing text line reads empty", "7 \r\n03/15/1993\r\n", 7, "", {{"03/15/1993", ""}}},
      {"line feeds and 1Ah bytes of a scrambled text are data",
       std::string("7 \xC2\r\n03/15/1993\r\nMon \x0A\x1A\xC2\r\n"),
       7,
       "a",
       {{"03/15/1993", std::string("Mon \x0A\x1A\xC2")}}},
      {"the text of a deleted record is still read", "7 \r\n\r\nMon gone\r\n", 7, "", {{"", "Mon gone"}}},
      {"a header line that holds an LF: the lines end in LF alone, not in a password",
       "14 \n03/16/1993\nTue Dentist\n03/17/1993\nWed x",
       14,
       "",
       {{"03/16/1993", "Tue Dentist"}, {"03/17/1993", "Wed x"}}},
      {"records appended with CR LF to such a file read the same",
       "14 \n03/16/1993\nTue a\n03/17/1993\r\nWed b\r\n",
       14,
       "",
       {{"03/16/1993", "Tue a"}, {"03/17/1993", "Wed b"}}},
      {"an LF in a text of a file with CR LF line ends stays data",
       "7 \r\n03/15/1993\r\nMon a\nb\r\n",
       7,
       "",
       {{"03/15/1993", "Mon a\nb"}}},
      {"a 1Ah mark at the very end is the end",
       "7 \r\n03/15/1993\r\nMon a\r\n\x1A",
       7,
       "",
       {{"03/15/1993", "Mon a"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteFile(c.bytes);
    std::vector<FileRecord> records;
    int16_t days = -1;
    std::string password = "?";
    uint16_t count = 0xAAAA;
    auto result = RunMorvel([&](Morvel& m) {
      OpenEventFile(m, rt::Tested);
      ParseHeader(m);
      days = m.dates().DaysNotice;
      password = m.store().HeaderPassword.str();
      while (!EventFileEnded(m, rt::Tested)) {
        ReadEvent(m, rt::Tested);
        records.push_back({m.store().DateBuffer.str(), m.store().TextBuffer.str()});
      }
      CountEvents(m);
      count = m.store().EventCount;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(days, c.daysNotice);
    EXPECT_EQ(password, c.password);
    ASSERT_EQ(records.size(), c.records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].date, c.records[i].date);
      EXPECT_EQ(records[i].text, c.records[i].text);
    }
    EXPECT_EQ(count, c.records.size());
  }
}

TEST_F(EventFileTest, ReadingPastTheEndGivesEmptyRecords) {
  WriteFile("7 \r\n");
  std::string date = "?", text = "?";
  RunMorvel([&](Morvel& m) {
    OpenEventFile(m);
    m.store().DateBuffer = "x";
    m.store().TextBuffer = "y";
    ReadEvent(m);
    date = m.store().DateBuffer.str();
    text = m.store().TextBuffer.str();
  });
  EXPECT_EQ(date, "");
  EXPECT_EQ(text, "");
}

TEST_F(EventFileTest, AMissingFileLeavesAnErrorPendingOrStopsATestedOpen) {
  bool pending = false, ended = false;
  auto untested = RunMorvel([&](Morvel& m) {
    OpenEventFile(m);
    ended = EventFileEnded(m);
    pending = rt::IoPending(m);
    rt::IoResult(m);
  });
  EXPECT_EQ(untested.exitCode, 0);
  EXPECT_TRUE(pending);
  EXPECT_TRUE(ended) << "a reading loop ends at once";

  bool reached = false;
  auto tested = RunMorvel([&](Morvel& m) {
    OpenEventFile(m, rt::Tested);
    reached = true;
  });
  EXPECT_FALSE(reached);
  EXPECT_EQ(tested.exitCode, 2) << "run-time error 2, file not found";
}

}  // namespace
}  // namespace morvel::testing
