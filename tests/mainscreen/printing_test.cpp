// Printing as a user meets it: the print menu (F8), the full printout and the printed coming
// view, byte for byte as they reach the printer, and a printer that is not ready or fails.
// Whole visits of MORVEL on a headless machine dated Monday 03/15/1993.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/morvel_run.h"

namespace {

using testing_support::EventFile;
using testing_support::MorvelRun;

using Records = std::vector<std::pair<std::string, std::string>>;

// The page header: its line ends LF CR, then an empty line.
const std::string PageHeader = "**** DATE PRINTED: Mon 03/15/1993 ****\n\r\r\n";
const std::string FormFeed = "\f";
const std::string NotReady = "The printer is not ready: printing has stopped. Press any key...";

// n events of one date, numbered from 1: today's are in the coming view, 1990's are not.
Records Numbered(int n, const std::string& date = "01/01/1990", const std::string& weekday = "Mon") {
  Records r;
  for (int i = 1; i <= n; ++i) r.push_back({date, weekday + " event " + std::to_string(i)});
  return r;
}
const std::string Today = "03/15/1993";
// Keys for the MORE prompts of the listing at the start of a visit: one per 18 listed events.
std::string MoreKeys(int listed) {
  std::string keys;
  for (int i = 0; i < listed / 18; ++i) keys += "\"x\" ";
  return keys;
}

// The printed lines of records from..to-1: date, space, text, CR LF.
std::string Lines(const Records& r, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) out += r[i].first + " " + r[i].second + "\r\n";
  return out;
}

TEST(Printing, MenuOffersTheCurrentDaysNotice) {
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("9 ", {}));
  EXPECT_EQ(run.Run("", "F8 SNAP ESC ESC"), 0);
  const auto& menu = run.snaps[0];
  EXPECT_EQ(menu.Char(8, 8), 0xC9) << "a double frame from column 8, row 8\n" << menu.Text();
  EXPECT_EQ(menu.Char(16, 50), 0xBC) << "to column 50, row 16";
  EXPECT_EQ(menu.Row(9).substr(9, 27), "[1] Print entire event list");
  EXPECT_EQ(menu.Row(10).substr(9, 35), "[2] Print events within next 9 days");
  EXPECT_EQ(menu.Row(11).substr(9, 18), "[3] ...never mind!");
  EXPECT_EQ(menu.Row(13).substr(9, 26), "Please make your choice...");
}

TEST(Printing, FullPrintoutPagesOf53) {
  const Records r120 = Numbered(120), r53 = Numbered(53);
  struct {
    const char* intent;
    Records records;
    std::string printed;
  } cases[] = {
      {"120 events: pages of 53, 53 and 14, the last ended by the closing form feed", r120,
       PageHeader + Lines(r120, 0, 53) + FormFeed + PageHeader + Lines(r120, 53, 106) + FormFeed +
           PageHeader + Lines(r120, 106, 120) + FormFeed},
      {"exactly 53: the page's form feed, then the closing one, so an empty page follows", r53,
       PageHeader + Lines(r53, 0, 53) + FormFeed + FormFeed},
      {"every event of the file, the past and the far future too",
       {{"01/01/1990", "Mon long ago"}, {"12/31/2099", "Thu far ahead"}},
       PageHeader + "01/01/1990 Mon long ago\r\n12/31/2099 Thu far ahead\r\n" + FormFeed},
      {"a file without events prints its empty record", {}, PageHeader + " \r\n" + FormFeed},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    run.WriteFile("COMEVENT", EventFile("14 ", c.records));
    // No MORE prompt: the printout runs through without waiting for keys.
    EXPECT_EQ(run.Run("", "F8 \"1\" ENTER SNAP ESC"), 0) << c.intent;
    EXPECT_EQ(run.printed, c.printed) << c.intent;
    EXPECT_EQ(run.snaps[0].Row(2).substr(0, 22), "Printing ALL events...") << c.intent;
    EXPECT_TRUE(run.snaps[0].Contains("...Done...")) << c.intent << "\n" << run.snaps[0].Text();
  }
}

TEST(Printing, FullPrintoutEchoesTheListWithoutPausing) {
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 ", Numbered(20, Today)));
  EXPECT_EQ(run.Run("", MoreKeys(20) + "F8 \"1\" ENTER SNAP ESC"), 0);
  const auto& s = run.snaps[0];
  // After 18 lines the window is cleared; the last two are at its top.
  EXPECT_EQ(s.Row(3), "03/15/1993 Mon event 19") << s.Text();
  EXPECT_EQ(s.Row(4), "03/15/1993 Mon event 20");
  EXPECT_EQ(s.Foreground(3, 1), 14) << "today's events in the today colour";
  EXPECT_FALSE(s.Contains("MORE....press ANY KEY...."));
}

TEST(Printing, ComingViewPrintsWhatItLists) {
  const Records window = {{"03/10/1993", "Wed too early"},
                          {"03/14/1993", "Sun yesterday"},
                          {"03-15-1993", "Mon today"},
                          {"03/29/1993", "Mon last day"},
                          {"03/30/1993", "Tue too late"}};
  const Records r54 = Numbered(54, Today);
  struct {
    const char* intent;
    std::string args;
    Records records;
    std::string keys;  // after the menu's answer: one per MORE prompt
    std::string printed;
  } cases[] = {
      {"only the events the coming view shows", "", window, "", PageHeader + Lines(window, 1, 4) + FormFeed},
      {"the 54th event begins a new page with a new header", "", r54, "\"x\" \"x\" \"x\"",
       PageHeader + Lines(r54, 0, 53) + FormFeed + PageHeader + Lines(r54, 53, 54) + FormFeed},
      {"the header gives today's date in the visit's order",
       "-u",
       {{"15/03/1993", "Mon today"}},
       "",
       "**** DATE PRINTED: Mon 15/03/1993 ****\n\r\r\n15/03/1993 Mon today\r\n" + FormFeed},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    run.WriteFile("COMEVENT", EventFile("14 ", c.records));
    EXPECT_EQ(run.Run(c.args, MoreKeys(int(c.records.size())) + "F8 \"2\" ENTER " + c.keys + " SNAP ESC"), 0)
        << c.intent;
    EXPECT_EQ(run.printed, c.printed) << c.intent;
    EXPECT_EQ(run.snaps[0].Row(2).substr(0, 49), "Checking coming events....within the next 14 days")
        << c.intent;
  }
}

TEST(Printing, ProtectedTextsArePrintedPlain) {
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 \xC2\xC4\xC6", {{"03/15/1993", "Mon \xC8\xCA"}}));
  EXPECT_EQ(run.Run("", "\"abc\" ENTER F8 \"1\" ENTER F8 \"2\" ENTER ESC"), 0);
  const std::string page = PageHeader + "03/15/1993 Mon de\r\n" + FormFeed;
  EXPECT_EQ(run.printed, page + page);
}

TEST(Printing, AnswersThatPrintNothing) {
  struct {
    const char* intent;
    std::string keys;
  } cases[] = {
      {"3: never mind", "\"3\" ENTER"},
      {"ESC", "\"1\" ESC"},
      {"an empty answer", "ENTER"},
      {"another answer", "\"12\" ENTER"},
      {"a choice with more behind it", "\"1 \" ENTER"},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    run.WriteFile("COMEVENT", EventFile("14 ", {{"03/15/1993", "Mon today"}}));
    EXPECT_EQ(run.Run("", "F8 " + c.keys + " SNAP ESC"), 0) << c.intent;
    EXPECT_EQ(run.printed, "") << c.intent;
    EXPECT_EQ(run.snaps[0].Row(2).substr(0, 49), "Checking coming events....within the next 14 days")
        << c.intent;
    EXPECT_EQ(run.snaps[0].Row(3), "03/15/1993 Mon today") << c.intent << "\n" << run.snaps[0].Text();
  }
}

TEST(Printing, FailingPrinterStopsThePrintoutOnly) {
  const Records r = Numbered(20, Today);
  const std::string full = PageHeader + Lines(r, 0, 20) + FormFeed;
  struct {
    const char* intent;
    std::string choice;
    bool ready;
    std::optional<size_t> failsAfter;
  } cases[] = {
      {"not ready, the full printout", "1", false, {}},
      {"not ready, the coming view", "2", false, {}},
      {"failing in the middle of the full printout", "1", true, 100},
      {"failing in the middle of the coming view", "2", true, 100},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    run.printerReady = c.ready;
    run.printerFailsAfter = c.failsAfter;
    const std::string file = EventFile("14 ", r);
    run.WriteFile("COMEVENT", file);
    // One key for the notice and, in the coming view, one for the MORE prompt after 18 events.
    // A second notice would take the ESC and the script would run out.
    std::string more = c.choice == "2" ? " \"x\"" : "";
    EXPECT_EQ(run.Run("", MoreKeys(20) + "F8 \"" + c.choice + "\" ENTER SNAP \"x\"" + more + " SNAP ESC"), 0)
        << c.intent;
    EXPECT_EQ(run.snaps[0].Row(23), NotReady) << c.intent << "\n" << run.snaps[0].Text();
    const auto& after = run.snaps[1];
    EXPECT_FALSE(after.Contains(NotReady)) << c.intent;
    EXPECT_TRUE(after.Contains("03/15/1993 Mon event 20")) << c.intent << ": the listing goes on\n"
                                                           << after.Text();
    EXPECT_TRUE(after.Contains("...Done...")) << c.intent;
    EXPECT_EQ(run.printed, full.substr(0, c.failsAfter.value_or(0)))
        << c.intent << ": nothing after the failure";
    EXPECT_EQ(run.ReadFile("COMEVENT"), file) << c.intent;
  }
}

TEST(Printing, NextPrintoutTriesThePrinterAgain) {
  MorvelRun run;
  run.printerReady = false;
  run.WriteFile("COMEVENT", EventFile("14 ", {{"03/15/1993", "Mon today"}}));
  EXPECT_EQ(run.Run("", "F8 \"1\" ENTER SNAP \"x\" F8 \"2\" ENTER SNAP \"x\" ESC"), 0);
  EXPECT_EQ(run.snaps[0].Row(23), NotReady);
  EXPECT_EQ(run.snaps[1].Row(23), NotReady) << "each printout meets the printer afresh";
}

}  // namespace
