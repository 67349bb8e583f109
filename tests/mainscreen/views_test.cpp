// The commands that choose the next listing: F3 view past, F4 view all, F9 days notice and F10
// list again, in whole visits on Monday 03/15/1993.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/morvel_run.h"

namespace {

using testing_support::EventFile;
using testing_support::MorvelRun;

// Events around today, each named by its distance.
const std::string Events = EventFile("14 ", {{"02/12/1993", "Fri 31 days ago"},
                                             {"02/13/1993", "Sat 30 days ago"},
                                             {"03/10/1993", "Wed 5 days ago"},
                                             {"03/15/1993", "Mon today"},
                                             {"03/16/1993", "Tue tomorrow"},
                                             {"03/20/1993", "Sat in 5 days"},
                                             {"03/21/1993", "Sun in 6 days"},
                                             {"03/29/1993", "Mon in 14 days"},
                                             {"12/25/1994", "Sun far ahead"}});
const std::vector<std::string> Coming14 = {"03/15/1993", "03/16/1993", "03/20/1993", "03/21/1993",
                                           "03/29/1993"};
const std::vector<std::string> Coming5 = {"03/15/1993", "03/16/1993", "03/20/1993"};
const std::vector<std::string> Coming7 = {"03/15/1993", "03/16/1993", "03/20/1993", "03/21/1993"};
const std::string Heading14 = "Checking coming events....within the next 14 days";

// The dates of the listed events, from row 3 down to "...Done...".
std::vector<std::string> Listed(const MorvelRun::Screen& screen) {
  std::vector<std::string> dates;
  for (int row = 3; row <= 23 && screen.Row(row) != "...Done..."; ++row) {
    if (!screen.Row(row).empty()) dates.push_back(screen.Row(row).substr(0, 10));
  }
  return dates;
}

// Row 2 left of the today field.
std::string Heading(const MorvelRun::Screen& screen) {
  std::string heading = screen.Row(2).substr(0, 54);
  heading.erase(heading.find_last_not_of(' ') + 1);
  return heading;
}

struct ViewCase {
  const char* intent;
  std::string keys;  // the command and its answer
  std::string heading;
  std::vector<std::string> listed;
  std::string againHeading;  // after F10
  std::vector<std::string> again;
};

TEST(Views, PastDaysAndDaysNoticeAnswers) {
  const std::string past30 = "Checking events of the past 30 days";
  const std::vector<std::string> all = {"02/12/1993", "02/13/1993", "03/10/1993", "03/15/1993", "03/16/1993",
                                        "03/20/1993", "03/21/1993", "03/29/1993", "12/25/1994"};
  // clang-format off
  const std::vector<ViewCase> cases = {
      {"F3 30: from 30 days ago up to today", R"(F3 "30" ENTER)",
       past30, {"02/13/1993", "03/10/1993", "03/15/1993"}, Heading14, Coming14},
      {"F3 with a negative number: an empty range", R"(F3 "-5" ENTER)",
       "Checking events of the past -5 days", {}, Heading14, Coming14},
      {"F3 left with ESC: the coming view", R"(F3 "30" ESC)", Heading14, Coming14, Heading14, Coming14},
      {"F3 with no answer", "F3 ENTER", Heading14, Coming14, Heading14, Coming14},
      {"F3 with an answer that is not a whole number", R"(F3 "3x" ENTER)",
       Heading14, Coming14, Heading14, Coming14},
      {"F3 with a number of days beyond 16 bits", R"(F3 "40000" ENTER)",
       Heading14, Coming14, Heading14, Coming14},
      {"F3 with an answer longer than its field of 8: every digit counts", R"(F3 "000000030" ENTER)",
       past30, {"02/13/1993", "03/10/1993", "03/15/1993"}, Heading14, Coming14},
      {"F3 with a number whose last character, past the field, is not a digit", R"(F3 "000000030x" ENTER)",
       Heading14, Coming14, Heading14, Coming14},
      {"F4 lists every event, once", "F4", "Listing ALL events...", all, Heading14, Coming14},
      {"F9 reads only the first 10 characters", R"(F9 "0000000007 days" ENTER)",
       "Checking coming events....within the next 7 days", Coming7,
       "Checking coming events....within the next 7 days", Coming7},
      {"F9 negative: the past view once, then a coming view that ends before it begins", R"(F9 "-3" ENTER)",
       "Checking events of the past 3 days", {"03/15/1993"},
       "Checking coming events....within the next -3 days", {}},
      {"F9 left with ESC changes nothing", R"(F9 "5" ESC)", Heading14, Coming14, Heading14, Coming14},
      {"F9 with no answer", "F9 ENTER", Heading14, Coming14, Heading14, Coming14},
      {"F9 with an answer that is not a whole number", R"(F9 "5x" ENTER)",
       Heading14, Coming14, Heading14, Coming14},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelRun run;
    run.WriteFile("COMEVENT", Events);
    ASSERT_EQ(run.Run("", c.keys + " SNAP F10 SNAP ESC"), 0);
    const auto& first = run.snaps[0];
    EXPECT_EQ(Heading(first), c.heading) << first.Text();
    EXPECT_EQ(Listed(first), c.listed) << first.Text();
    const auto& again = run.snaps[1];
    EXPECT_EQ(Heading(again), c.againHeading) << again.Text();
    EXPECT_EQ(Listed(again), c.again) << again.Text();
    EXPECT_EQ(run.ReadFile("COMEVENT"), Events) << "no view writes the file";
  }
}

TEST(Views, DaysNoticeHoldsForTheRestOfTheVisitOnly) {
  MorvelRun run;
  run.WriteFile("COMEVENT", Events);
  ASSERT_EQ(run.Run("", R"(F9 "5" ENTER SNAP F4 SNAP F10 SNAP ESC)"), 0);
  const std::string heading5 = "Checking coming events....within the next 5 days";
  EXPECT_EQ(Heading(run.snaps[0]), heading5) << run.snaps[0].Text();
  EXPECT_EQ(Listed(run.snaps[0]), Coming5);
  EXPECT_EQ(Heading(run.snaps[1]), "Listing ALL events...");
  EXPECT_EQ(Heading(run.snaps[2]), heading5) << "still 5 after another view\n" << run.snaps[2].Text();
  EXPECT_EQ(Listed(run.snaps[2]), Coming5);
  EXPECT_EQ(run.ReadFile("COMEVENT"), Events) << "the header keeps its 14";

  ASSERT_EQ(run.Run("", "SNAP ESC"), 0);
  const auto& nextVisit = run.snaps[4];
  EXPECT_EQ(Heading(nextVisit), Heading14) << nextVisit.Text();
  EXPECT_EQ(Listed(nextVisit), Coming14);
}

struct DialogCase {
  const char* intent;
  std::string keys;
  int frameRow, frameColumn;  // the top-left corner
  int row, column;            // where the text begins
  std::string text;
  uint8_t attr;
};

TEST(Views, DialogWindows) {
  const DialogCase cases[] = {
      {"F3: yellow on cyan, the prompt inside the frame", "F3", 8, 10, 10, 12, "How many days past?", 0x3E},
      {"F9: white on red, the notice now and the question", "F9", 8, 8, 9, 10,
       "Number of days notice is currently 14", 0x4F},
      {"F9's question two rows below", "F9", 8, 8, 11, 10, "Enter number of days notice you would like....",
       0x4F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelRun run;
    run.WriteFile("COMEVENT", Events);
    ASSERT_EQ(run.Run("", c.keys + " SNAP ESC ESC"), 0);
    const auto& s = run.snaps[0];
    EXPECT_EQ(s.Char(c.frameRow, c.frameColumn), 0xC9) << s.Text();
    EXPECT_EQ(s.Attr(c.frameRow, c.frameColumn), c.attr);
    EXPECT_EQ(s.Row(c.row).substr(size_t(c.column - 1), c.text.size()), c.text) << s.Text();
    EXPECT_EQ(s.Attr(c.row, c.column), c.attr);
  }
}

}  // namespace
