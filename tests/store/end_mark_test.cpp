// An event file that another program ended with DOS's end mark, 1Ah: COPY CON puts it right
// behind the last text, other editors put one or more after the last line, or pad the file
// with them. However many and wherever they begin, they end the file's text: no record holds
// them, the count does not count them, and the next add goes behind the last record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dates/dates.h"
#include "dates/repeat_events.h"
#include "store/event_file.h"
#include "store/store_dos_fixture.h"
#include "support/morvel_run.h"

namespace morvel::testing {
namespace {

using testing_support::MorvelRun;

class EndMarkTest : public ::testing::Test, public StoreOnDos {};

const std::string Dentist = "14 \r\n03/17/1993\r\nWed Dentist\r\n";

// The protected header of the password "a", and a text whose last typed byte, 8Dh, is stored
// doubled as 1Ah: MORVEL's own line, which reads back as written.
const std::string Protected = "14 \xC2\r\n03/17/1993\r\nWed \xC2\x1A\r\n";

struct EndCase {
  const char* intent;
  std::string bytes;
  std::vector<FileRecord> records;  // as the walk reads them
  std::string appendedTo;           // what the added record follows afterwards
};

TEST_F(EndMarkTest, EndMarksEndTheFileAndTheAddGoesBehindTheLastRecord) {
  const std::string wed = "03/17/1993";
  const std::vector<EndCase> cases = {
      {"1Ah right behind the last text, as COPY CON leaves it",
       "14 \r\n03/17/1993\r\nWed Dentist\x1A",
       {{wed, "Wed Dentist"}},
       Dentist},
      {"two 1Ah bytes after the last line", Dentist + "\x1A\x1A", {{wed, "Wed Dentist"}}, Dentist},
      {"the file padded with 1Ah bytes to a length of 128",
       Dentist + std::string(128 - Dentist.size(), '\x1A'),
       {{wed, "Wed Dentist"}},
       Dentist},
      {"1Ah bytes right behind a header alone", "14 \x1A\x1A", {}, "14 \r\n"},
      {"a 1Ah before a line end is a scrambled text's", Protected, {{wed, "Wed \xC2\x1A"}}, Protected},
      {"... also with end marks after it", Protected + "\x1A", {{wed, "Wed \xC2\x1A"}}, Protected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteFile(c.bytes);
    std::vector<FileRecord> records;
    uint16_t count = 0xAAAA;
    int16_t days = 0;
    bool prot = false;
    auto result = RunMorvel([&](Morvel& m) {
      StoreState& s = m.store();
      OpenEventFile(m, rt::Tested);
      ParseHeader(m);
      days = m.dates().DaysNotice;
      s.FileProtected = !s.HeaderPassword.Empty();
      prot = s.FileProtected;
      while (!EventFileEnded(m, rt::Tested)) {
        ReadEvent(m, rt::Tested);
        records.push_back({s.DateBuffer.str(), s.TextBuffer.str()});
      }
      CountEvents(m);
      count = s.EventCount;
      s.DateBuffer = "03/16/1993";
      s.TextBuffer = "Party";
      AddOnce(m);
      EndEventFileWalk(m);
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(days, 14) << "no password comes of an end mark";
    ASSERT_EQ(records.size(), c.records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].date, c.records[i].date);
      EXPECT_EQ(records[i].text, c.records[i].text);
    }
    EXPECT_EQ(count, c.records.size());
    const std::string party = prot ? "Tue \xA0\xC2\xE4\xE8\xF2" : "Tue Party";
    EXPECT_EQ(ReadFile(), c.appendedTo + "03/16/1993\r\n" + party + "\r\n");
  }
}

// A whole visit: the listing, and an add through F2, which sorts and saves the file.
TEST(EndMarkVisit, AFileEndedByCopyConOrTwoEndMarksListsAndTakesAnAdd) {
  const std::string sorted = "14 \r\n03/16/1993\r\nTue Party\r\n03/17/1993\r\nWed Dentist\r\n";
  const struct Case {
    const char* intent;
    std::string bytes;
  } cases[] = {
      {"1Ah right behind the last text", "14 \r\n03/17/1993\r\nWed Dentist\x1A"},
      {"two 1Ah bytes after the last line", Dentist + "\x1A\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelRun run;
    run.WriteFile("COMEVENT", c.bytes);
    EXPECT_EQ(run.Run("", R"(SNAP F2 "03/16" ENTER "Party" ENTER ENTER SNAP ESC)"), 0);
    ASSERT_GE(run.snaps.size(), 2u);
    EXPECT_EQ(run.snaps[0].Row(3), "03/17/1993 Wed Dentist") << run.snaps[0].Text();
    EXPECT_TRUE(run.snaps[0].Contains("Number of Events: 1")) << run.snaps[0].Text();
    EXPECT_EQ(run.snaps[1].Row(3), "03/16/1993 Tue Party") << run.snaps[1].Text();
    EXPECT_EQ(run.snaps[1].Row(4), "03/17/1993 Wed Dentist") << run.snaps[1].Text();
    EXPECT_EQ(run.ReadFile("COMEVENT"), sorted);
  }
}

}  // namespace
}  // namespace morvel::testing
