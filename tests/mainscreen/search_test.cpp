// The searches of the main screen: F5 by keyword and F7 by date, in whole visits on Monday
// 03/15/1993.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/morvel_run.h"

namespace {

using testing_support::EventFile;
using testing_support::MorvelRun;

constexpr uint8_t ListTextColour = 11, NoticeColour = 14, EventColour = 3, TodayColour = 14,
                  PromptColour = 12;
const std::string ComingHeading = "Checking coming events....within the next 14 days";
const std::string TodayField = " Today is Mon ";

// Rows from row 3 down, as many as expected.
std::vector<std::string> RowsFrom3(const MorvelRun::Screen& screen, size_t count) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < count; ++i) rows.push_back(screen.Row(int(3 + i)));
  return rows;
}

// Row 2 left of the today field.
std::string Heading(const MorvelRun::Screen& screen) {
  std::string heading = screen.Row(2).substr(0, 54);
  heading.erase(heading.find_last_not_of(' ') + 1);
  return heading;
}

std::string Numbered(const char* format, int n) {
  char text[32];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

struct SearchCase {
  const char* intent;
  std::string args;
  std::string keys;
  std::string heading;
  std::vector<std::string> rows;  // from row 3
};

void RunSearchCases(const std::string& file, const std::vector<SearchCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelRun run;
    run.WriteFile("COMEVENT", file);
    ASSERT_EQ(run.Run(c.args, c.keys + " SNAP \"q\" SNAP ESC"), 0);
    const auto& s = run.snaps[0];
    EXPECT_EQ(Heading(s), c.heading) << s.Text();
    EXPECT_EQ(s.Row(2).substr(54, TodayField.size()), TodayField) << s.Text();
    EXPECT_EQ(RowsFrom3(s, c.rows.size()), c.rows) << s.Text();
    EXPECT_EQ(run.snaps[1].Text(), s.Text()) << "the result stays until a command";
    EXPECT_EQ(run.ReadFile("COMEVENT"), file) << "a search writes nothing";
  }
}

const std::string Dentists = EventFile("14 ", {{"03/12/1993", "Fri party at Bob's"},
                                               {"03/15/1993", "Mon Dentist appointment"},
                                               {"03/16/1993", "Tue dentist again"},
                                               {"03-17-1993", "Wed DENTIST third"},
                                               {"03/22/1993", "Mon lunch"}});

TEST(FindKeyword, MatchesTheStoredLineInAnyCase) {
  const std::vector<std::string> dentists = {"03/15/1993 Mon Dentist appointment",
                                             "03/16/1993 Tue dentist again", "03-17-1993 Wed DENTIST third",
                                             "...Done..."};
  // clang-format off
  RunSearchCases(Dentists, {
      {"a lower-case keyword finds every case", "", R"(F5 "dent" ENTER)",
       R"(Searching for keyword "dent")", dentists},
      {"the answer in mixed case, shown as typed", "", R"(F5 "DeNtIsT" ENTER)",
       R"(Searching for keyword "DeNtIsT")", dentists},
      {"a weekday name finds the events stored on that day", "", R"(F5 "mon" ENTER)",
       R"(Searching for keyword "mon")",
       {"03/15/1993 Mon Dentist appointment", "03/22/1993 Mon lunch", "...Done..."}},
      {"the keyword may hold spaces", "", R"(F5 "at b" ENTER)",
       R"(Searching for keyword "at b")", {"03/12/1993 Fri party at Bob's", "...Done..."}},
      {"nothing found: told in upper case over the done mark", "", R"(F5 "zzz" ENTER)",
       R"(Searching for keyword "zzz")", {R"(cannot find "ZZZ")", ""}},
  });
  // clang-format on
}

TEST(FindKeyword, CancelledListsAgain) {
  for (const std::string keys : {R"(F5 "dent" ESC)", "F5 ENTER"}) {
    SCOPED_TRACE(keys);
    MorvelRun run;
    run.WriteFile("COMEVENT", Dentists);
    ASSERT_EQ(run.Run("", keys + " SNAP ESC"), 0);
    EXPECT_EQ(Heading(run.snaps[0]), ComingHeading) << run.snaps[0].Text();
    EXPECT_EQ(run.snaps[0].Row(8), "...Done...") << run.snaps[0].Text();
  }
}

TEST(FindKeyword, Colours) {
  MorvelRun run;
  run.WriteFile("COMEVENT", Dentists);
  ASSERT_EQ(run.Run("", R"(F5 "dent" ENTER SNAP ESC)"), 0);
  const auto& s = run.snaps[0];
  EXPECT_EQ(s.Foreground(2, 1), ListTextColour);
  EXPECT_EQ(s.Foreground(2, 23), ListTextColour) << "the opening quote";
  EXPECT_EQ(s.Foreground(2, 24), NoticeColour) << "the keyword";
  EXPECT_EQ(s.Foreground(2, 28), ListTextColour) << "the closing quote";
  EXPECT_EQ(s.Foreground(3, 1), TodayColour) << "today's event";
  EXPECT_EQ(s.Foreground(4, 1), EventColour);
  EXPECT_EQ(s.Foreground(6, 1), PromptColour) << "...Done...";
}

TEST(FindKeyword, PagesOfTwenty) {
  // Matches among other events; the keys that turn the pages are ESC and F1, which must not
  // end the visit there.
  for (int matches : {20, 45}) {
    SCOPED_TRACE(matches);
    std::vector<std::pair<std::string, std::string>> records;
    for (int i = 1; i <= matches; ++i) {
      records.push_back({"01/04/1993", Numbered("Mon item %02d", i)});
      if (i % 3 == 0) records.push_back({"01/05/1993", "Tue other"});
    }
    MorvelRun run;
    run.WriteFile("COMEVENT", EventFile("14 ", records));
    int pages = matches / 20 + 1;
    std::string keys = R"(F5 "ITEM" ENTER SNAP)";
    for (int page = 1; page < pages; ++page) keys += page % 2 ? " ESC SNAP" : " F1 SNAP";
    ASSERT_EQ(run.Run("", keys + " ESC"), 0);
    ASSERT_EQ(run.snaps.size(), size_t(pages + 1));
    for (int page = 0; page < pages; ++page) {
      const auto& s = run.snaps[size_t(page)];
      int first = page * 20 + 1;
      int onPage = std::min(20, matches - page * 20);
      for (int i = 0; i < onPage; ++i) {
        std::string item = "01/04/1993 " + Numbered("Mon item %02d", first + i);
        EXPECT_EQ(s.Row(3 + i), item) << page << "\n" << s.Text();
      }
      if (page < pages - 1) {
        EXPECT_EQ(s.Row(23), "More...press any key") << page << "\n" << s.Text();
        EXPECT_EQ(s.Foreground(23, 1), PromptColour);
      } else {
        EXPECT_EQ(s.Row(3 + onPage), "...Done...") << s.Text();
        for (int row = 4 + onPage; row <= 23; ++row) EXPECT_EQ(s.Row(row), "") << row << "\n" << s.Text();
      }
    }
  }
}

const std::string Sixteenths = EventFile("14 ", {{"03/16/1993", "Tue slash"},
                                                 {"03-16-1993", "Tue dash"},
                                                 {"03/17/1993", "Wed other day"},
                                                 {"03.16.1993", "Tue dot"},
                                                 {"03/16/1994", "Wed next year"},
                                                 {"16/03/1993", "Tue day first"}});

TEST(FindDate, FindsTheDateWhateverItsSeparators) {
  const std::vector<std::string> found = {"", "03/16/1993 Tue slash", "03-16-1993 Tue dash",
                                          "03.16.1993 Tue dot", "Done..."};
  // clang-format off
  RunSearchCases(Sixteenths, {
      {"typed with slashes", "", R"(F7 "3/16/1993" ENTER)", "Searching for events on 03/16/1993", found},
      {"typed with dashes", "", R"(F7 "03-16-1993" ENTER)", "Searching for events on 03-16-1993", found},
      {"typed short with dots: completed with this year", "", R"(F7 "3.16" ENTER)",
       "Searching for events on 03.16.1993", found},
      {"no event on the date", "", R"(F7 "03/18" ENTER)", "Searching for events on 03/18/1993",
       {"", "Done...", ""}},
      {"day-first order", "-u", R"(F7 "16 3" ENTER)", "Searching for events on 16/03/1993",
       {"", "16/03/1993 Tue day first", "Done..."}},
  });
  // clang-format on
}

TEST(FindDate, ColoursAndPromptInEitherOrder) {
  struct {
    std::string args, prompt, date;
  } orders[] = {{"", "enter date of interest (mm/dd/yyyy): ", "3/16"},
                {"-u", "enter date of interest (dd/mm/yyyy): ", "16/3"}};
  for (const auto& [args, prompt, date] : orders) {
    MorvelRun run;
    run.WriteFile("COMEVENT", Sixteenths);
    ASSERT_EQ(run.Run(args, "F7 SNAP \"" + date + "\" ENTER SNAP ESC"), 0);
    EXPECT_EQ(run.snaps[0].Row(9).substr(9, prompt.size()), prompt) << run.snaps[0].Text();
    if (!args.empty()) continue;
    const auto& s = run.snaps[1];
    EXPECT_EQ(s.Foreground(2, 1), EventColour);
    EXPECT_EQ(s.Foreground(2, 25), NoticeColour) << "the date";
    EXPECT_EQ(s.Foreground(4, 1), EventColour) << "a match";
    EXPECT_EQ(s.Foreground(7, 1), PromptColour) << "Done...";
  }
}

TEST(FindDate, InvalidDateOrCancelListsAgain) {
  struct {
    const char* intent;
    std::string keys;
  } cases[] = {
      {"an invalid date is told; the key only closes the message", R"(F7 "13/45" ENTER SNAP F4)"},
      {"ESC", R"(F7 "3/16" ESC)"},
      {"no answer", "F7 ENTER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelRun run;
    run.WriteFile("COMEVENT", Sixteenths);
    ASSERT_EQ(run.Run("", c.keys + " SNAP ESC"), 0);
    if (run.snaps.size() == 3) {
      EXPECT_EQ(run.snaps[0].Row(9).substr(9, 30), "Invalid Date. Press any key...") << run.snaps[0].Text();
    }
    const auto& listed = run.snaps[run.snaps.size() - 2];
    EXPECT_EQ(Heading(listed), ComingHeading) << listed.Text();
    EXPECT_EQ(listed.Row(5), "03/17/1993 Wed other day") << listed.Text();
  }
}

TEST(FindDate, ManyMatchesScrollTheListArea) {
  std::vector<std::pair<std::string, std::string>> records;
  // Beyond the coming view, which would otherwise pause for its own pages first.
  for (int i = 1; i <= 25; ++i) records.push_back({"04/16/1993", Numbered("Fri match %02d", i)});
  records.push_back({"04/17/1993", "Sat not this one"});
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 ", records));
  ASSERT_EQ(run.Run("", R"(F7 "4/16" ENTER SNAP ESC)"), 0);
  const auto& s = run.snaps[0];
  // The empty line and the first five matches have scrolled away.
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(s.Row(row), "04/16/1993 " + Numbered("Fri match %02d", row + 3)) << row << "\n" << s.Text();
  }
  EXPECT_EQ(s.Row(23), "Done...");
  EXPECT_EQ(Heading(s), "Searching for events on 04/16/1993") << "the heading does not scroll";
  EXPECT_NE(s.Row(24).find("F1-EXIT"), std::string::npos) << "nor does the legend\n" << s.Text();
}

TEST(Searches, ProtectedFileIsSearchedPlain) {
  // Password "abc"; the texts "dentist" and "party" scrambled.
  const std::string file = EventFile("14 \xC2\xC4\xC6", {{"03/16/1993", "Tue \xC8\xCA\xDC\xE8\xD2\xE6\xE8"},
                                                         {"03/17/1993", "Wed \xE0\xC2\xE4\xE8\xF2"}});
  MorvelRun run;
  run.WriteFile("COMEVENT", file);
  ASSERT_EQ(run.Run("", R"("abc" ENTER F5 "DENT" ENTER SNAP F7 "3/17" ENTER SNAP ESC)"), 0);
  EXPECT_EQ(run.snaps[0].Row(3), "03/16/1993 Tue dentist") << run.snaps[0].Text();
  EXPECT_EQ(run.snaps[0].Row(4), "...Done...");
  EXPECT_EQ(run.snaps[1].Row(4), "03/17/1993 Wed party") << run.snaps[1].Text();
  EXPECT_EQ(run.ReadFile("COMEVENT"), file);
}

struct DialogCase {
  const char* intent;
  std::string keys;
  uint8_t frameAttr;  // of the top-left corner at row 8, column 8
  int row;            // the prompt at column 10
  std::string text;
  uint8_t attr;
};

TEST(Searches, DialogWindows) {
  const DialogCase cases[] = {
      {"F5: white on green", "F5", 0x2F, 9, "Please enter KEYWORD(s):", 0x2F},
      {"F7: a white frame on red, light grey text", "F7", 0x4F, 9,
       "enter date of interest (mm/dd/yyyy): ", 0x47},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelRun run;
    run.WriteFile("COMEVENT", Dentists);
    ASSERT_EQ(run.Run("", c.keys + " SNAP ESC ESC"), 0);
    const auto& s = run.snaps[0];
    EXPECT_EQ(s.Char(8, 8), 0xC9) << s.Text();
    EXPECT_EQ(s.Attr(8, 8), c.frameAttr);
    EXPECT_EQ(s.Row(c.row).substr(9, c.text.size()), c.text) << s.Text();
    EXPECT_EQ(s.Attr(c.row, 10), c.attr);
  }
}

}  // namespace
