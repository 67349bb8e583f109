// The event file kept safe from what users and their machines do to it: names too long for the
// run-time, files whose last line has no line end or that end in an end mark, files written on
// Unix, full disks and stops while a new file is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dates/dates.h"
#include "dates/repeat_events.h"
#include "store/archive.h"
#include "store/event_file.h"
#include "store/store_dos_fixture.h"
#include "support/morvel_run.h"

namespace morvel::testing {
namespace {

using testing_support::MorvelRun;

// A name as a key script types it.
std::string Typed(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return quoted + "\"";
}

const std::string FirstRunNoPassword = "\"14\" ENTER ENTER ENTER ";
const std::string AddDentist = "F2 \"03/16\" ENTER \"Dentist\" ENTER ENTER ";

// Two records out of order, so that any rewrite shows.
const std::string TwoRecords = EventFileBytes("14 ", {{"03/18/1993", "Thu b"}, {"03/17/1993", "Wed a"}});
const std::string SortedWithDentist =
    EventFileBytes("14 ", {{"03/16/1993", "Tue Dentist"}, {"03/17/1993", "Wed a"}, {"03/18/1993", "Thu b"}});

const std::string LongDirectory =
    "MORVEL\\DATA\\PERSONAL\\REMINDER\\CALENDAR\\FAMILY\\BIRTHDAY\\EVENTS\\HOME";
const std::string LongName = "C:\\" + LongDirectory + "\\COMEVENT";  // 78 characters
std::string DotSteps(int n) {
  std::string steps;
  for (int i = 0; i < n; ++i) steps += ".\\";
  return steps;
}

// A name that fits the run-time (79 characters) but left no room for a save file's name beside
// it: the save goes in place all the same, and the next open lists every record.
TEST(EventFileSafety, ALongNameIsSavedLikeAnyOther) {
  struct Case {
    const char* intent;
    std::string args;  // MORVEL's command line
    std::string keys;  // before the add
    std::string host;  // the event file on the host
  };
  std::string hostLong = LongDirectory;
  std::replace(hostLong.begin(), hostLong.end(), '\\', '/');
  hostLong += "/COMEVENT";
  const std::vector<Case> cases = {
      {"78 characters of directories", LongName, "", hostLong},
      {"34 steps of .\\ before the name", DotSteps(34) + "COMEVENT", "", "COMEVENT"},
      {"C: and 34 steps of .\\ (78 characters)", "C:" + DotSteps(34) + "COMEVENT", "", "COMEVENT"},
      {"the long name chosen by F6, option 6", "", "F6 \"6\" " + Typed(LongName) + " ENTER ", hostLong},
  };
  ASSERT_EQ(LongName.size(), 78u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelRun run;
    std::filesystem::create_directories(
        run.Host("MORVEL/DATA/PERSONAL/REMINDER/CALENDAR/FAMILY/BIRTHDAY/EVENTS/HOME"));
    if (c.host != "COMEVENT")
      run.WriteFile("COMEVENT", EventFileBytes("7 ", {{"03/15/1993", "Mon default"}}));
    run.WriteFile(c.host, TwoRecords);
    EXPECT_EQ(run.Run(c.args, c.keys + "SNAP " + AddDentist + "ESC"), 0);
    EXPECT_TRUE(run.snaps[0].Contains("03/17/1993 Wed a")) << "listed after the open\n"
                                                           << run.snaps[0].Text();
    EXPECT_EQ(run.ReadFile(c.host), SortedWithDentist) << "the add is saved, sorted";
    // The next visit opens the same file and lists every record.
    size_t firstSnaps = run.snaps.size();
    EXPECT_EQ(run.Run(c.args, c.keys + "SNAP ESC"), 0);
    const auto& listed = run.snaps[firstSnaps];
    EXPECT_TRUE(listed.Contains("03/16/1993 Tue Dentist")) << listed.Text();
    EXPECT_EQ(run.ReadFile(c.host), SortedWithDentist);
  }
}

// A file's bytes before a record is appended, and after.
struct TailCase {
  const char* intent;
  std::string before;
  std::string after;
};

// F2 on a file whose end is not where a line starts: the new record must not be glued to the
// last line nor put behind an end mark.
TEST(EventFileSafety, AnAddStartsItsRecordOnALineOfItsOwn) {
  const std::string dentist = "03/16/1993\r\nTue Dentist\r\n";
  const std::vector<TailCase> cases = {
      {"an empty file gets its header first", "", "0 \r\n" + dentist},
      {"a header without CR LF", "14", "14 \r\n" + dentist},
      {"a last text line without CR LF", "14 \r\n03/17/1993\r\nWed a",
       "14 \r\n" + dentist + "03/17/1993\r\nWed a\r\n"},
      {"a last line ended by CR alone", "14 \r\n03/17/1993\r\nWed a\r",
       "14 \r\n" + dentist + "03/17/1993\r\nWed a\r\n"},
      {"an end mark at the end", "14 \r\n03/17/1993\r\nWed a\r\n\x1A",
       "14 \r\n" + dentist + "03/17/1993\r\nWed a\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelRun run;
    run.WriteFile("COMEVENT", c.before);
    EXPECT_EQ(run.Run("", AddDentist + "SNAP ESC"), 0);
    EXPECT_EQ(run.ReadFile("COMEVENT"), c.after);
    const std::string count = c.before.size() > 5 ? "Number of Events: 2" : "Number of Events: 1";
    EXPECT_TRUE(run.snaps[0].Contains(count)) << run.snaps[0].Text();
  }
}

// A file written by a Unix editor or script: its lines end in LF alone.
TEST(EventFileSafety, AFileWithLfLineEndsIsReadAndWrittenBackWithCrLf) {
  MorvelRun run;
  run.WriteFile("COMEVENT", "14 \n03/17/1993\nWed a\n");
  EXPECT_EQ(run.Run("", "SNAP " + AddDentist + "ESC"), 0);
  EXPECT_FALSE(run.snaps[0].Contains("password")) << run.snaps[0].Text();
  EXPECT_TRUE(run.snaps[0].Contains("03/17/1993 Wed a")) << run.snaps[0].Text();
  EXPECT_EQ(run.ReadFile("COMEVENT"), "14 \r\n03/16/1993\r\nTue Dentist\r\n03/17/1993\r\nWed a\r\n");
}

// A file NAME.$$$ beside an event file is what an earlier MORVEL's save left when it was cut
// short between deleting the old file and renaming the new one: the only copy of some file's
// events, and the events of any file of that name with another extension (FOO.A and FOO.B both
// saved through FOO.$$$). It is never deleted nor taken for a file it may not be: saves no
// longer use it, and it stays for the user to rename.
TEST(EventFileSafety, ALeftoverSaveFileIsNeverDeletedNorClaimed) {
  const std::string otherFilesOnlyCopy = EventFileBytes("7 ", {{"03/20/1993", "Sat b's only copy"}});
  struct Case {
    const char* intent;
    bool eventFileThere;
    std::string keys;
    std::string after;  // the event file FOO.A afterwards
  };
  const std::vector<Case> cases = {
      {"beside its own event file, through an add", true, AddDentist + "SNAP ESC",
       EventFileBytes("14 ", {{"03/16/1993", "Tue Dentist"}, {"03/17/1993", "Wed a"}})},
      {"without the event file, which the set-up makes anew", false, FirstRunNoPassword + "SNAP ESC",
       "14 \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelRun run;
    if (c.eventFileThere) run.WriteFile("FOO.A", EventFileBytes("14 ", {{"03/17/1993", "Wed a"}}));
    run.WriteFile("FOO.$$$", otherFilesOnlyCopy);
    EXPECT_EQ(run.Run("FOO.A", c.keys), 0);
    EXPECT_EQ(run.ReadFile("FOO.A"), c.after);
    EXPECT_EQ(run.ReadFile("FOO.$$$"), otherFilesOnlyCopy) << "left as it was";
    EXPECT_FALSE(run.snaps[0].Contains("only copy")) << run.snaps[0].Text();
  }
}

class AppendTest : public ::testing::Test, public StoreOnDos {};

// The archive, which anything may have written, takes flushed records as the event file takes
// added ones.
TEST_F(AppendTest, TheArchiveTakesARecordOnALineOfItsOwn) {
  const std::string record = "03/16/1993\r\nTue flushed\r\n";
  const std::vector<TailCase> cases = {
      {"an empty archive gets the header first", "", "7 \r\n" + record},
      {"a header without CR LF", "30", "30\r\n" + record},
      {"a last line without CR LF", "30 \r\n01/01/1990\r\nMon older",
       "30 \r\n01/01/1990\r\nMon older\r\n" + record},
      {"an end mark at the end", "30 \r\n01/01/1990\r\nMon older\r\n\x1A",
       "30 \r\n01/01/1990\r\nMon older\r\n" + record},
      {"an end mark of two 1Ah bytes", "30 \r\n\x1A\x1A", "30 \r\n" + record},
      {"LF line ends", "30 \n01/01/1990\nMon older\n", "30 \n01/01/1990\nMon older\n" + record},
      {"LF line ends, the last line unfinished", "30 \n01/01/1990\nMon older",
       "30 \n01/01/1990\nMon older\r\n" + record},
      {"an LF alone in a file of CR LF lines ends no line", "30 \r\n01/01/1990\r\nMon a\n",
       "30 \r\n01/01/1990\r\nMon a\n\r\n" + record},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteFile(c.before, "MRVARC.EVT");
    auto result = RunMorvel([&](Morvel& m) {
      m.dates().DaysNotice = 7;
      m.store().DateBuffer = "03/16/1993";
      m.store().TextBuffer = "Tue flushed";
      ArchiveEvent(m);
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFile("MRVARC.EVT"), c.after);
  }
}

// A full disk during an add: each record is on the disk whole or not at all, so the next add,
// once there is room, is stored under its own date.
TEST_F(AppendTest, AFullDiskLeavesWholeRecordsOnly) {
  struct Case {
    const char* intent;
    int16_t weeks;  // 0: a single event
    size_t room;    // bytes free on the disk
    int recordsAdded;
  };
  const std::string old = EventFileBytes("14 ", {{"03/17/1993", "Wed a"}});
  // 25 bytes each: the single event, or the weekly series from it.
  const std::vector<std::string> records = {"03/16/1993\r\nTue Dentist\r\n", "03/23/1993\r\nTue Dentist\r\n",
                                            "03/30/1993\r\nTue Dentist\r\n"};
  const std::vector<Case> cases = {
      {"no room for the date line's end", 0, 11, 0},
      {"room for the date line but not the text line", 0, 20, 0},
      {"a series of three with room for two and a half", 3, 2 * 25 + 12, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteFile(old);
    Boot(old.size() + c.room);
    auto added = RunMorvel([&](Morvel& m) {
      CountEvents(m);
      m.store().DateBuffer = "03/16/1993";
      m.store().TextBuffer = "Dentist";
      m.visit().RepeatCount = c.weeks;
      if (c.weeks) {
        AddWeekly(m);
      } else {
        AddOnce(m);
      }
    });
    EXPECT_EQ(added.exitCode, 101) << "run-time error 101, disk write error";
    std::string kept = old;
    for (int i = 0; i < c.recordsAdded; ++i) kept += records[size_t(i)];
    EXPECT_EQ(ReadFile(), kept);
    // Room again: the next add comes out as typed.
    Boot();
    auto next = RunMorvel([&](Morvel& m) {
      CountEvents(m);
      m.store().DateBuffer = "03/20/1993";
      m.store().TextBuffer = "Party";
      AddOnce(m);
    });
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(ReadFile(), kept + "03/20/1993\r\nSat Party\r\n");
    Boot();
  }
}

}  // namespace
}  // namespace morvel::testing
