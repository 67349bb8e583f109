// The main screen as a user meets it: whole visits of MORVEL on a headless machine with a fixed
// date (Monday 03/15/1993), driven by key scripts.
#include <gtest/gtest.h>

#include <filesystem>

#include "mainscreen/opening.h"
#include "support/morvel_run.h"

namespace {

using testing_support::EventFile;
using testing_support::MorvelRun;

constexpr uint8_t EventColour = 3, TodayColour = 14, TomorrowColour = 10, PromptColour = 12;
const std::string FirstRunNoPassword = "\"14\" ENTER ENTER ENTER ";

TEST(MainScreen, FirstRunCreatesTheFileAndListsNothing) {
  MorvelRun run;
  EXPECT_EQ(run.Run("", FirstRunNoPassword + "SNAP ESC"), 0);
  EXPECT_EQ(run.ReadFile("COMEVENT"), "14 \r\n");
  const auto& screen = run.snaps[0];
  EXPECT_EQ(screen.Row(1).substr(0, 45), "Morvel 5.1.....Active Event File: c:\\comevent") << screen.Text();
  EXPECT_NE(screen.Row(1).find("Number of Events: 0"), std::string::npos) << screen.Text();
  EXPECT_EQ(screen.Row(2).substr(0, 49), "Checking coming events....within the next 14 days");
  EXPECT_EQ(screen.Row(2).substr(54), " Today is Mon 03/15/1993") << screen.Text();
  EXPECT_EQ(screen.Row(4), "There are no coming events....");
  EXPECT_EQ(screen.Row(5), "...Done...") << "below the notice, not over it\n" << screen.Text();
  EXPECT_EQ(screen.Foreground(5, 1), PromptColour);
  EXPECT_NE(screen.Row(24).find("F1-EXIT   ALT-E-EDIT   F2-Add Event"), std::string::npos);
  EXPECT_TRUE(run.ReadOnly("COMEVENT")) << "read-only again between visits";
}

TEST(MainScreen, FirstRunAsksAgainForANumberAndForMatchingPasswords) {
  MorvelRun run;
  EXPECT_EQ(run.Run("", "\"soon\" ENTER \"7\" ENTER \"ab\" ENTER \"ac\" ENTER SNAP \"\" ENTER ENTER ESC"), 0);
  EXPECT_TRUE(run.snaps[0].Contains("That is not a whole number of days")) << run.snaps[0].Text();
  EXPECT_TRUE(run.snaps[0].Contains("The passwords do not match. Try again."));
  EXPECT_FALSE(run.snaps[0].Contains("ab")) << "nothing typed at a password prompt shows";
  EXPECT_EQ(run.ReadFile("COMEVENT"), "7 \r\n");
}

TEST(MainScreen, PasswordsThatCouldNotBeKeptAreRefused) {
  struct {
    std::string password;
    bool storable;
  } cases[] = {{"", true},
               {"abc", true},
               {"0123456789", true},
               {"a b", true},
               {"~\x7F", true},
               {"caf\x82", false},
               {"\xFF", false},
               {"a\tb", false},
               {"\x05", false},
               {"\x0D", false},
               {std::string(1, '\0'), false}};
  for (const auto& c : cases) EXPECT_EQ(morvel::StorablePassword(c.password), c.storable) << c.password;
}

TEST(MainScreen, NoStorablePasswordWritesALineEndOrAnEndMarkerIntoTheHeader) {
  // The header keeps each password byte doubled; read back, a byte must be the one typed.
  for (int b = 0; b < 256; ++b) {
    if (!morvel::StorablePassword(std::string(1, char(b)))) continue;
    uint8_t stored = uint8_t(b * 2);
    EXPECT_TRUE(stored != '\n' && stored != '\r' && stored != 0x1A) << "byte " << b;
    EXPECT_EQ(stored >> 1, b) << "byte " << b;
  }
}

TEST(MainScreen, PasswordSetAtFirstRunIsAskedAtOnce) {
  MorvelRun run;
  EXPECT_EQ(run.Run("", "\"14\" ENTER \"abc\" ENTER \"abc\" ENTER SNAP \"abc\" ENTER SNAP ESC"), 0);
  EXPECT_EQ(run.ReadFile("COMEVENT"), "14 \xC2\xC4\xC6\r\n");
  EXPECT_TRUE(run.snaps[0].Contains("The event file c:\\comevent is password protected."))
      << run.snaps[0].Text();
  EXPECT_TRUE(run.snaps[0].Contains("Please enter the password:"));
  EXPECT_TRUE(run.snaps[1].Contains("There are no coming events....")) << run.snaps[1].Text();
}

TEST(MainScreen, WrongPasswordAsksAgainAndEscLeaves) {
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 \xC2\xC4\xC6", {{"03/15/1993", "Mon \xC8\xCA"}}));
  EXPECT_EQ(run.Run("", "\"abd\" ENTER SNAP ESC"), 0);
  EXPECT_TRUE(run.snaps[0].Contains("Please enter the password:"));
  EXPECT_FALSE(run.Last().Contains("password")) << "the screen from before the visit is back";
  EXPECT_TRUE(run.ReadOnly("COMEVENT"));
}

TEST(MainScreen, ProtectedEventsAreListedPlain) {
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 \xC2\xC4\xC6", {{"03/15/1993", "Mon \xC8\xCA"}}));
  EXPECT_EQ(run.Run("", "\"abc\" ENTER SNAP ESC"), 0);
  EXPECT_EQ(run.snaps[0].Row(3), "03/15/1993 Mon de") << run.snaps[0].Text();
}

struct CommandLineCase {
  const char* intent;
  std::string args;
  std::string title;                // the file named on row 1
  std::vector<std::string> listed;  // dates listed, in order
};

TEST(MainScreen, CommandLine) {
  // Events from 3 days ago to tomorrow; the file is the same under every name used.
  const std::string file = EventFile("14 ", {{"03/12/1993", "Fri three ago"},
                                             {"03/13/1993", "Sat two ago"},
                                             {"03/14/1993", "Sun yesterday"},
                                             {"03/15/1993", "Mon today"},
                                             {"16/03/1993", "Tue day-first tomorrow"}});
  const CommandLineCase cases[] = {
      {"defaults: two days back", "", "c:\\comevent", {"03/13/1993", "03/14/1993", "03/15/1993"}},
      {"-1 starts yesterday", "-1", "c:\\comevent", {"03/14/1993", "03/15/1993"}},
      {"-0 starts today", "-0", "c:\\comevent", {"03/15/1993"}},
      {"-u reads dates day first", "-u -0", "c:\\comevent", {"16/03/1993"}},
      {"a lower-case file name is upper-cased", "events.evt -1", "EVENTS.EVT", {"03/14/1993", "03/15/1993"}},
      {"six parameters: none counts",
       "events.evt -1 -0 -u x y",
       "c:\\comevent",
       {"03/13/1993", "03/14/1993", "03/15/1993"}},
      {"a name with a minus is an option without effect",
       "my-file",
       "c:\\comevent",
       {"03/13/1993", "03/14/1993", "03/15/1993"}},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    run.WriteFile("COMEVENT", file);
    run.WriteFile("EVENTS.EVT", file);
    EXPECT_EQ(run.Run(c.args, "SNAP ESC"), 0) << c.intent;
    const auto& screen = run.snaps[0];
    EXPECT_EQ(screen.Row(1).substr(34, c.title.size()), c.title) << c.intent << "\n" << screen.Text();
    for (size_t i = 0; i < c.listed.size(); ++i) {
      EXPECT_EQ(screen.Row(int(3 + i)).substr(0, 10), c.listed[i]) << c.intent << "\n" << screen.Text();
    }
    EXPECT_EQ(screen.Row(int(c.listed.size()) + 4), "...Done...") << c.intent << "\n" << screen.Text();
  }
}

TEST(MainScreen, TitleAndCountStayOnRowOneWhateverTheirLength) {
  const std::string longName = "C:\\MORVEL\\DATA\\PERSONAL\\REMINDER\\CALENDAR\\EVENTS.EVT";  // 52 characters
  struct {
    const char* intent;
    std::string name;  // on the command line; none: c:\comevent
    int count;
  } cases[] = {
      {"four digits", "", 9999},
      {"five digits end in column 80", "", 10000},
      {"the largest count", "", 65535},
      {"a name too long for the row is cut where the count begins", longName, 3},
  };
  for (const auto& c : cases) {
    std::filesystem::path file =
        c.name.empty() ? std::filesystem::path("COMEVENT")
                       : std::filesystem::path("MORVEL/DATA/PERSONAL/REMINDER/CALENDAR/EVENTS.EVT");
    MorvelRun run;
    std::filesystem::create_directories(run.Host(file.parent_path().string()));
    std::vector<std::pair<std::string, std::string>> records(size_t(c.count), {"01/01/1990", "Mon long ago"});
    run.WriteFile(file.string(), EventFile("14 ", records));
    EXPECT_EQ(run.Run(c.name, "SNAP ESC"), 0) << c.intent;
    std::string title = "Morvel 5.1.....Active Event File: " + (c.name.empty() ? "c:\\comevent" : c.name);
    title = title.substr(0, 57);
    title += std::string(57 - title.size(), ' ') + "Number of Events: " + std::to_string(c.count);
    EXPECT_EQ(run.snaps[0].Row(1), title) << c.intent << "\n" << run.snaps[0].Text();
  }
}

TEST(MainScreen, SlashNameIsAFileName) {
  MorvelRun run;
  EXPECT_EQ(run.Run("/plan", FirstRunNoPassword + "SNAP ESC"), 0);
  EXPECT_EQ(run.snaps[0].Row(1).substr(34, 5), "/PLAN") << run.snaps[0].Text();
}

TEST(MainScreen, ColoursByDayDistanceAndSeparator) {
  MorvelRun run;
  // 03/30/1993 is 15 days ahead: beyond the notice.
  run.WriteFile("COMEVENT", EventFile("14 ", {{"03/13/1993", "Sat a"},
                                              {"03/15/1993", "Mon b"},
                                              {"03-15-1993", "Mon c"},
                                              {"03/16/1993", "Tue d"},
                                              {"03/29/1993", "Mon e"},
                                              {"03/30/1993", "Tue f"}}));
  EXPECT_EQ(run.Run("", "SNAP ESC"), 0);
  const auto& s = run.snaps[0];
  EXPECT_EQ(s.Row(3), "03/13/1993 Sat a") << s.Text();
  EXPECT_EQ(s.Foreground(3, 1), EventColour);
  EXPECT_EQ(s.Foreground(4, 1), TodayColour);
  EXPECT_EQ(s.Row(5), "03-15-1993 Mon c");
  EXPECT_EQ(s.Foreground(5, 1), TodayColour) << "the coming view knows every separator";
  EXPECT_EQ(s.Foreground(6, 1), TomorrowColour);
  EXPECT_EQ(s.Row(7), "03/29/1993 Mon e") << "the 14th day ahead is listed";
  EXPECT_EQ(s.Row(8), "") << "the 15th is not";
  EXPECT_EQ(s.Row(9), "...Done...");
}

// A listed line is the date, a space and the text line as read, up to 80 characters of it: a
// text line of the longest a reader keeps would run on into the row below.
TEST(MainScreen, AListedLineEndsAtTheRowsEnd) {
  const std::string fits = "Mon " + std::string(65, 'y');                   // 80 on the screen
  const std::string text = "Mon " + std::string(64, 'x') + "0123456789AB";  // 80 characters
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 ", {{"03/15/1993", fits}, {"03/15/1993", text}}));
  EXPECT_EQ(run.Run("", "SNAP ESC"), 0);
  const auto& s = run.snaps[0];
  EXPECT_EQ(s.Row(3), "03/15/1993 " + fits) << s.Text();
  EXPECT_EQ(s.Row(4), ("03/15/1993 " + text).substr(0, 80));
  EXPECT_EQ(s.Row(5), "") << "nothing runs on into the row below";
  EXPECT_EQ(s.Row(6), "...Done...");
}

TEST(MainScreen, MorePromptAfterEighteenEvents) {
  for (int count : {18, 19}) {
    std::vector<std::pair<std::string, std::string>> records;
    for (int i = 0; i < count; ++i) records.push_back({"03/15/1993", "Mon event " + std::to_string(i + 1)});
    MorvelRun run;
    run.WriteFile("COMEVENT", EventFile("14 ", records));
    EXPECT_EQ(run.Run("", "SNAP \"x\" SNAP ESC"), 0);
    const auto& more = run.snaps[0];
    EXPECT_EQ(more.Row(22), "MORE....press ANY KEY....") << count << "\n" << more.Text();
    EXPECT_EQ(more.Row(20), "03/15/1993 Mon event 18") << count;
    const auto& after = run.snaps[1];
    if (count == 19) {
      EXPECT_EQ(after.Row(3), "03/15/1993 Mon event 19") << after.Text();
      EXPECT_EQ(after.Row(5), "...Done...");
    } else {
      EXPECT_EQ(after.Row(3), "") << after.Text();
      EXPECT_EQ(after.Row(4), "...Done...") << "an empty page after exactly 18";
    }
  }
}

TEST(MainScreen, PlainKeysDoNothingAndEscGivesTheScreenBack) {
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 ", {{"03/16/1993", "Tue dentist"}}));
  EXPECT_EQ(run.Run("", "SNAP \"q\" SNAP ESC"), 0);
  EXPECT_EQ(run.snaps[0].Text(), run.snaps[1].Text());
  EXPECT_FALSE(run.Last().Contains("dentist")) << run.Last().Text();
  EXPECT_TRUE(run.ReadOnly("COMEVENT"));
  EXPECT_EQ(run.ReadFile("COMEVENT"), EventFile("14 ", {{"03/16/1993", "Tue dentist"}}))
      << "a visit that changes nothing writes nothing";
}

}  // namespace
