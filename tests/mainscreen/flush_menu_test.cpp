// The flush & more menu (F6) and the archive as a user meets them: whole visits of MORVEL on a
// headless machine dated Monday 03/15/1993, the event file and "MRVARC.EVT" read afterwards.
#include "mainscreen/flush_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/bios/disk_bios.h"
#include "support/morvel_fixture.h"
#include "support/morvel_run.h"

namespace {

using morvel::DateOrder;
using morvel::FlushKey;
using testing_support::EventFile;
using testing_support::MorvelRun;

using Records = std::vector<std::pair<std::string, std::string>>;

// The records of an archive: the header of the file that created it, then the records.
std::string Archive(const std::string& header, const Records& records) {
  return EventFile(header, records);
}

TEST(FlushMenu, FlushKeyOrdersWholeDates) {
  struct {
    const char* intent;
    const char* date;
    DateOrder order;
    int32_t key;
  } cases[] = {
      {"month first: year, month, day", "03/15/1993", DateOrder::MonthFirst, 19930315},
      {"day first takes the month from characters 4-5", "15/03/1993", DateOrder::DayFirst, 19930315},
      {"the separators are not read", "12-31.1992", DateOrder::MonthFirst, 19921231},
      {"an empty date", "", DateOrder::MonthFirst, 0},
      {"a text that forms no number", "ab/cd/efgh", DateOrder::MonthFirst, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FlushKey(c.date, c.order), c.key) << c.intent;
}

TEST(FlushMenu, MenuShowsItsOptionsAndEscChangesNothing) {
  MorvelRun run;
  const std::string file = EventFile("14 ", {{"03/16/1993", "Tue dentist"}});
  run.WriteFile("COMEVENT", file);
  // A plain letter and an extended key only ask again.
  EXPECT_EQ(run.Run("", "F6 \"x\" F1 SNAP ESC SNAP ESC"), 0);
  const auto& menu = run.snaps[0];
  EXPECT_EQ(menu.Row(5).substr(35, 20), "Event Flush...& MORE") << menu.Text();
  EXPECT_EQ(menu.Row(7).substr(35, 32), "[1] Flush events prior to a date");
  EXPECT_EQ(menu.Row(12).substr(35, 28), "[6] Use different event file");
  EXPECT_EQ(menu.Row(13).substr(35, 15), "ESC to exit....");
  EXPECT_EQ(menu.Row(14).substr(35, 20), "What will it be....?");
  EXPECT_EQ(run.snaps[1].Row(3), "03/16/1993 Tue dentist") << "ESC lists again\n" << run.snaps[1].Text();
  EXPECT_EQ(run.ReadFile("COMEVENT"), file);
  EXPECT_FALSE(std::filesystem::exists(run.Host("MRVARC.EVT")));
}

struct FlushCase {
  const char* intent;
  std::string args;
  std::string keys;  // after F6
  Records before;
  Records after;     // the event file's records afterwards
  Records archived;  // the archive's records; none: no archive
};

// One visit: F6, the case's keys, ESC; then the event file and the archive as the case says.
// The screen of the case's SNAP, if any, goes to `look`.
void RunFlushCase(const FlushCase& c, const std::function<void(const MorvelRun::Screen&)>& look = {}) {
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 ", c.before));
  EXPECT_EQ(run.Run(c.args, "F6 " + c.keys + " ESC"), 0) << c.intent;
  EXPECT_EQ(run.ReadFile("COMEVENT"), EventFile("14 ", c.after)) << c.intent;
  if (c.archived.empty()) {
    EXPECT_FALSE(std::filesystem::exists(run.Host("MRVARC.EVT"))) << c.intent;
  } else {
    EXPECT_EQ(run.ReadFile("MRVARC.EVT"), Archive("14 ", c.archived)) << c.intent;
  }
  if (look && run.snaps.size() > 1) look(run.snaps[0]);
}

TEST(FlushMenu, FlushBeforeADate) {
  const Records mixed = {{"12/31/1992", "Thu old year"},
                         {"03/14/1993", "Sun yesterday"},
                         {"03/15/1993", "Mon today"},
                         {"03/16/1993", "Tue tomorrow"}};
  const FlushCase cases[] = {
      {"the cut-off date itself stays, the days before it go",
       "",
       "\"1\" \"03/15/1993\" ENTER \"n\" ENTER",
       mixed,
       {{"03/15/1993", "Mon today"}, {"03/16/1993", "Tue tomorrow"}},
       {}},
      {"whole dates are compared: the last day of the year before goes",
       "",
       "\"1\" \"01/01/1993\" ENTER ENTER",
       mixed,
       {mixed[1], mixed[2], mixed[3]},
       {}},
      {"day first: 15/03/1993 flushes 14/03/1993 and keeps 10/04/1993",
       "-u",
       "\"1\" \"15/03/1993\" ENTER \"n\" ENTER",
       {{"14/03/1993", "Sun before"}, {"10/04/1993", "Sat after"}, {"15/03/1993", "Mon on"}},
       {{"10/04/1993", "Sat after"}, {"15/03/1993", "Mon on"}},
       {}},
      {"Y archives the flushed events, in file order",
       "",
       "\"1\" \"03/15\" ENTER \"Y\" ENTER",
       mixed,
       {mixed[2], mixed[3]},
       {mixed[0], mixed[1]}},
      {"any answer beginning with y archives",
       "",
       "\"1\" \"03/15/1993\" ENTER \"yes please\" ENTER",
       mixed,
       {mixed[2], mixed[3]},
       {mixed[0], mixed[1]}},
      {"an answer beginning with anything else does not",
       "",
       "\"1\" \"03/15/1993\" ENTER \" y\" ENTER",
       mixed,
       {mixed[2], mixed[3]},
       {}},
      {"ESC at the date leaves the file alone", "", "\"1\" \"03/15/1993\" ESC", mixed, mixed, {}},
      {"an empty date leaves the file alone", "", "\"1\" ENTER", mixed, mixed, {}},
      {"an invalid date is told and changes nothing",
       "",
       "\"1\" \"02/30/1993\" ENTER SNAP \"x\"",
       mixed,
       mixed,
       {}},
  };
  for (const auto& c : cases) {
    RunFlushCase(c, [&](const MorvelRun::Screen& snap) {
      EXPECT_TRUE(snap.Contains("Invalid Date. Press any key...")) << c.intent << "\n" << snap.Text();
    });
  }
}

TEST(FlushMenu, FlushNoticeNamesTheCutOffAndTheArchive) {
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 ", {{"03/10/1993", "Wed old"}}));
  EXPECT_EQ(run.Run("", "F6 \"1\" \"3/15/93\" ENTER SNAP \"y\" ENTER SNAP ESC"), 0);
  const auto& notice = run.snaps[0];
  EXPECT_EQ(notice.Row(9).substr(9, 51), "MORVEL is about to flush events prior to 03/15/1993")
      << notice.Text();
  EXPECT_EQ(notice.Row(10).substr(9, 46), "Would you like to ARCHIVE all flushed events? ");
  EXPECT_EQ(notice.Char(8, 8), 0xC9) << "a double frame from column 8, row 8";
  EXPECT_EQ(notice.Char(14, 64), 0xBC) << "to column 64, row 14";
  EXPECT_EQ(run.ReadFile("MRVARC.EVT"), Archive("14 ", {{"03/10/1993", "Wed old"}}));
}

TEST(FlushMenu, FlushEventByEvent) {
  const std::string longText = "Mon " + std::string(70, 'x');  // 74 characters: the table keeps 69
  const Records three = {
      {"03/10/1993", "Wed first"}, {"03/11/1993", "Thu second"}, {"03/12/1993", "Fri third"}};
  const FlushCase cases[] = {
      {"a archives and flushes, f flushes, any other key keeps",
       "",
       "\"2\" \"a\" \"F\" \"x\"",
       three,
       {three[2]},
       {three[0]}},
      {"e at the first event rewrites the file as it was", "", "\"2\" \"e\"", three, three, {}},
      {"e keeps that event and all after it", "", "\"2\" \"f\" \"E\"", three, {three[1], three[2]}, {}},
      {"an extended key keeps the event", "", "\"2\" F7 \"f\" \"f\"", three, {three[0]}, {}},
      {"texts are cut to the table's 69 characters",
       "",
       "\"2\" \"e\"",
       {{"03/15/1993", longText}},
       {{"03/15/1993", longText.substr(0, 69)}},
       {}},
      {"a file without events is updated at once, without a key", "", "\"2\"", {}, {}, {}},
  };
  for (const auto& c : cases) RunFlushCase(c);
}

TEST(FlushMenu, EventByEventShowsProtectedTextsPlain) {
  MorvelRun run;
  // Password "abc"; the text "de" stored doubled.
  run.WriteFile("COMEVENT", EventFile("14 \xC2\xC4\xC6", {{"03/15/1993", "Mon \xC8\xCA"}}));
  EXPECT_EQ(run.Run("", "\"abc\" ENTER F6 \"2\" SNAP \"a\" ESC"), 0);
  const auto& walk = run.snaps[0];
  EXPECT_EQ(walk.Row(8).substr(6, 50), "Press \"a\" to ARCHIVE and FLUSH, \"f\" to just FLUSH,")
      << walk.Text();
  EXPECT_EQ(walk.Row(11).substr(7, 18), "03/15/1993 Mon de ");
  EXPECT_EQ(run.ReadFile("MRVARC.EVT"), Archive("14 \xC2\xC4\xC6", {{"03/15/1993", "Mon \xC8\xCA"}}))
      << "archived as stored, scrambled";
  EXPECT_EQ(run.ReadFile("COMEVENT"), EventFile("14 \xC2\xC4\xC6", {}));
}

TEST(FlushMenu, FlushByDate) {
  const Records dates = {{"03/15/1993", "Mon slash"},
                         {"03.15.1993", "Mon dot"},
                         {"03/16/1993", "Tue other"},
                         {"03-15-1993", "Mon dash"}};
  const FlushCase cases[] = {
      {"a date typed with - finds the events of that date stored with any separator",
       "",
       "\"3\" \"03-15-1993\" ENTER \"f\" \"a\" \"x\"",
       dates,
       {dates[2], dates[3]},
       {dates[1]}},
      {"e stops: that event and the later ones stay",
       "",
       "\"3\" \"3/15\" ENTER \"f\" \"e\"",
       dates,
       {dates[1], dates[2], dates[3]},
       {}},
      {"ESC leaves the file alone", "", "\"3\" ESC", dates, dates, {}},
      {"an invalid date changes nothing", "", "\"3\" \"3/32\" ENTER \"x\"", dates, dates, {}},
      {"a date without events rewrites the file as it was",
       "",
       "\"3\" \"01/01/1993\" ENTER",
       dates,
       dates,
       {}},
  };
  for (const auto& c : cases) RunFlushCase(c);
}

TEST(FlushMenu, TheClosingNoticeClearsTheKeyPromptItReplaces) {
  // Option 3's text window, its key prompt on row 4, then the walk ends.
  testing_support::MorvelOnBareMachine pc;
  auto con = pc.m.console();
  con.Window(9, 8, 63, 11);
  con.GotoXY(1, 4);
  con.Write("\"e\" to EXIT, any other key to SAVE and continue...");
  morvel::EndUpdateNotice(pc.m);
  EXPECT_EQ(pc.RowText(11, 9, 55), "....end. Updating event file." + std::string(26, ' '));
}

TEST(FlushMenu, FlushAll) {
  const Records two = {{"03/10/1993", "Wed first"}, {"03/20/1993", "Sat second"}};
  const FlushCase cases[] = {
      {"ENTER alone: never mind, nothing changed", "", "\"4\" ENTER SNAP", two, two, {}},
      {"an answer not beginning with y: never mind", "", "\"4\" \"no\" ENTER SNAP", two, two, {}},
      {"ESC: nothing changed", "", "\"4\" ESC SNAP", two, two, {}},
      {"sure, without archiving: the header alone", "", "\"4\" \"y\" ENTER \"n\" ENTER SNAP", two, {}, {}},
      {"sure, with archiving: every event into the archive first",
       "",
       "\"4\" \"Yes\" ENTER \"Y\" ENTER SNAP",
       two,
       {},
       two},
  };
  for (const auto& c : cases) {
    RunFlushCase(c, [&](const MorvelRun::Screen& snap) {
      EXPECT_TRUE(snap.Contains("...Done...")) << c.intent << ": the listing follows\n" << snap.Text();
    });
  }
}

TEST(FlushMenu, FlushAllFromAProtectedFileArchivesTheScrambledTexts) {
  MorvelRun run;
  const Records stored = {{"03/15/1993", "Mon \xC8\xCA"}, {"03/16/1993", "Tue \xE6\xDE\xE4"}};
  run.WriteFile("COMEVENT", EventFile("14 \xC2\xC4\xC6", stored));
  EXPECT_EQ(run.Run("", "\"abc\" ENTER F6 \"4\" \"y\" ENTER \"y\" ENTER ESC"), 0);
  EXPECT_EQ(run.ReadFile("MRVARC.EVT"), Archive("14 \xC2\xC4\xC6", stored));
  EXPECT_EQ(run.ReadFile("COMEVENT"), EventFile("14 \xC2\xC4\xC6", {})) << "the password stays in the header";
}

TEST(FlushMenu, NewDefaultDaysNotice) {
  const std::string file =
      EventFile("14 \xC2\xC4\xC6", {{"03/15/1993", "Mon \xC8\xCA"}, {"04/04/1993", "Sun \xCC\xC2\xE4"}});
  struct {
    const char* intent;
    std::string keys;
    std::string header;   // afterwards
    std::string heading;  // of the listing after the option
  } cases[] = {
      {"21 goes into the header, before the password", "\"21\" ENTER", "21 \xC2\xC4\xC6",
       "Checking coming events....within the next 21 days"},
      {"an answer that is not a number changes nothing", "\"2x\" ENTER", "14 \xC2\xC4\xC6",
       "Checking coming events....within the next 14 days"},
      {"an empty answer changes nothing", "ENTER", "14 \xC2\xC4\xC6",
       "Checking coming events....within the next 14 days"},
      {"a number beyond 16 bits is no days notice", "\"40000\" ENTER", "14 \xC2\xC4\xC6",
       "Checking coming events....within the next 14 days"},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    run.WriteFile("COMEVENT", file);
    EXPECT_EQ(run.Run("", "\"abc\" ENTER F6 \"5\" " + c.keys + " SNAP ESC"), 0) << c.intent;
    std::string after = run.ReadFile("COMEVENT");
    EXPECT_EQ(after.substr(0, after.find("\r\n")), c.header) << c.intent;
    EXPECT_EQ(after.substr(after.find("\r\n")), file.substr(file.find("\r\n")))
        << c.intent << ": the records stay";
    EXPECT_EQ(run.snaps[0].Row(2).substr(0, c.heading.size()), c.heading) << c.intent;
  }
  // The next visit reads the new notice from the file: 04/04/1993 is 20 days ahead.
  MorvelRun run;
  run.WriteFile("COMEVENT", file);
  EXPECT_EQ(run.Run("", "\"abc\" ENTER F6 \"5\" \"21\" ENTER ESC"), 0);
  EXPECT_EQ(run.Run("", "\"abc\" ENTER SNAP ESC"), 0);
  EXPECT_EQ(run.snaps[1].Row(4), "04/04/1993 Sun far") << run.snaps[1].Text();
}

TEST(FlushMenu, UseDifferentEventFile) {
  struct {
    const char* intent;
    std::string keys;
    std::string title;       // the file named on row 1 afterwards
    std::string firstEvent;  // listed on row 3
  } cases[] = {
      {"a missing file answered N: the visit goes on with c:\\comevent", "\"nofile\" ENTER \"n\"",
       "c:\\comevent", "03/16/1993 Tue at home"},
      {"an existing file is opened and listed", "\"other.evt\" ENTER", "OTHER.EVT",
       "03/17/1993 Wed elsewhere"},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    run.WriteFile("COMEVENT", EventFile("14 ", {{"03/16/1993", "Tue at home"}}));
    run.WriteFile("OTHER.EVT", EventFile("14 ", {{"03/17/1993", "Wed elsewhere"}}));
    EXPECT_EQ(run.Run("", "F6 \"6\" " + c.keys + " SNAP ESC"), 0) << c.intent;
    const auto& screen = run.snaps[0];
    EXPECT_EQ(screen.Row(1).substr(34, c.title.size()), c.title) << c.intent << "\n" << screen.Text();
    EXPECT_EQ(screen.Row(3), c.firstEvent) << c.intent;
    EXPECT_FALSE(std::filesystem::exists(run.Host("NOFILE"))) << c.intent;
  }
}

TEST(FlushMenu, ArchiveIsMadeWritableAgain) {
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 ", {{"03/10/1993", "Wed old"}}));
  run.WriteFile("MRVARC.EVT", Archive("30 ", {{"01/01/1990", "Mon older"}}));
  std::filesystem::permissions(run.Host("MRVARC.EVT"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  ASSERT_TRUE(run.ReadOnly("MRVARC.EVT"));
  EXPECT_EQ(run.Run("", "F6 \"1\" \"03/15/1993\" ENTER \"y\" ENTER ESC"), 0);
  EXPECT_EQ(run.ReadFile("MRVARC.EVT"),
            Archive("30 ", {{"01/01/1990", "Mon older"}, {"03/10/1993", "Wed old"}}))
      << "appended under the header that was there";
  EXPECT_FALSE(run.ReadOnly("MRVARC.EVT"));
  EXPECT_EQ(run.ReadFile("COMEVENT"), EventFile("14 ", {}));
}

TEST(FlushMenu, TwoEventFilesShareTheArchive) {
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 ", {{"03/10/1993", "Wed home"}}));
  run.WriteFile("OTHER.EVT", EventFile("30 ", {{"03/11/1993", "Thu other"}}));
  EXPECT_EQ(run.Run("",
                    "F6 \"4\" \"y\" ENTER \"y\" ENTER "
                    "F6 \"6\" \"other.evt\" ENTER F6 \"1\" \"03/15/1993\" ENTER \"y\" ENTER ESC"),
            0);
  EXPECT_EQ(run.ReadFile("MRVARC.EVT"),
            Archive("14 ", {{"03/10/1993", "Wed home"}, {"03/11/1993", "Thu other"}}))
      << "the header of the file that created it";
  EXPECT_EQ(run.ReadFile("COMEVENT"), EventFile("14 ", {}));
  EXPECT_EQ(run.ReadFile("OTHER.EVT"), EventFile("30 ", {}));
}

TEST(FlushMenu, FailingDiskWhileArchivingLeavesEveryEventInTheFile) {
  const Records events = {{"03/10/1993", "Wed old"}, {"03/12/1993", "Fri older"}, {"03/16/1993", "Tue new"}};
  struct {
    const char* intent;
    std::string keys;  // the disk fails from the SNAP on, before the archiving starts
    bool archiveThere;
  } cases[] = {
      {"flush before a date, a new archive", "\"1\" \"03/15/1993\" ENTER \"y\" SNAP ENTER", false},
      {"flush before a date, an archive that is there", "\"1\" \"03/15/1993\" ENTER \"y\" SNAP ENTER", true},
      {"flush all", "\"4\" \"y\" ENTER \"y\" SNAP ENTER", false},
      {"one by one", "\"2\" SNAP \"a\"", true},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    const std::string file = EventFile("14 ", events);
    run.WriteFile("COMEVENT", file);
    const std::string archive = Archive("30 ", {});
    if (c.archiveThere) run.WriteFile("MRVARC.EVT", archive);
    run.atSnap = [](machine::Machine& m) { bios::SetDiskFault(m, 0x80, bios::disk::WriteProtected); };
    EXPECT_EQ(run.Run("", "F6 " + c.keys + " ESC"), 150) << c.intent << ": stopped by a run-time error";
    EXPECT_EQ(run.ReadFile("COMEVENT"), file) << c.intent;
    if (c.archiveThere) {
      EXPECT_EQ(run.ReadFile("MRVARC.EVT"), archive) << c.intent;
    } else {
      EXPECT_FALSE(std::filesystem::exists(run.Host("MRVARC.EVT"))) << c.intent;
    }
  }
}

}  // namespace
