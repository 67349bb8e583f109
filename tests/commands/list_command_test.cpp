#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "command_process.h"
#include "platform/dos/dos_fixture.h"

namespace {

using commands_test::CommandOutcome;
using commands_test::CommandSetup;
using commands_test::RunMorvelCommand;

constexpr const char* Today = "2027-01-03";  // a Sunday

// Records of the event file, a date line and a text line each, days from Sunday 01/03/2027.
const std::string Records =
    "12/31/2026\r\nThu three days back\r\n"
    "01/01/2027\r\nFri two days back\r\n"
    "01/02/2027\r\nSat yesterday\r\n"
    "01/03/2027\r\nSun today\r\n"
    "01/04/2027\r\nMon tomorrow \x81"
    "ber\r\n"
    "01/17/2027\r\nSun the last day of notice\r\n"
    "01/18/2027\r\nMon beyond the notice\r\n";

// The same days, day first.
const std::string DayFirstRecords =
    "02/01/2027\r\nSat yesterday\r\n"
    "03/01/2027\r\nSun today\r\n"
    "19/01/2027\r\nTue beyond the notice\r\n";

// What the listing prints of the records, in UTF-8.
constexpr const char* TwoBack = "01/01/2027 Fri two days back\n";
constexpr const char* Yesterday = "01/02/2027 Sat yesterday\n";
constexpr const char* TodayLine = "01/03/2027 Sun today\n";
constexpr const char* Tomorrow =
    "01/04/2027 Mon tomorrow \xC3\xBC"
    "ber\n";
constexpr const char* LastDay = "01/17/2027 Sun the last day of notice\n";

struct ListRun {
  ListRun() = default;
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(drive.path() / name, std::ios::binary) << bytes;
  }
  CommandOutcome List(std::vector<std::string> arguments, CommandSetup setup = {}) const {
    setup.args = {"--drive-c", drive.path().string(), "--date", Today, "--list"};
    setup.args.insert(setup.args.end(), arguments.begin(), arguments.end());
    if (setup.unset.empty()) setup.unset = {"NO_COLOR"};
    return RunMorvelCommand(setup);
  }
  dos_test::TempFolder drive;
};

// The window of the main screen's coming view, in the file's order, as lines on standard output.
TEST(ListCommand, PrintsTheComingViewsWindowAsLines) {
  ListRun run;
  run.Put("COMEVENT", "14 \r\n" + Records);
  run.Put("DAYFIRST.EVE", "14 \r\n" + DayFirstRecords);
  run.Put("SHORT.EVE", "1 \r\n" + Records);
  run.Put("EMPTY.EVE", "14 \r\n");
  struct Case {
    const char* intent;
    std::vector<std::string> arguments;
    std::string out;
  };
  const Case cases[] = {
      {"two days back to the days notice",
       {},
       std::string(TwoBack) + Yesterday + TodayLine + Tomorrow + LastDay},
      {"-0 starts today", {"-0"}, std::string(TodayLine) + Tomorrow + LastDay},
      {"-1 starts yesterday", {"-1"}, std::string(Yesterday) + TodayLine + Tomorrow + LastDay},
      {"the file's own days notice ends it",
       {"short.eve"},
       std::string(TwoBack) + Yesterday + TodayLine + Tomorrow},
      {"-u reads day-first dates",
       {"-u", "dayfirst.eve"},
       "02/01/2027 Sat yesterday\n03/01/2027 Sun today\n"},
      {"a file of its header alone lists nothing", {"EMPTY.EVE"}, ""},
      {"more than five arguments are all ignored, as MORVEL ignores them",
       {"short.eve", "-0", "-0", "-0", "-0", "-0"},
       std::string(TwoBack) + Yesterday + TodayLine + Tomorrow + LastDay},
  };
  for (const Case& k : cases) {
    CommandOutcome got = run.List(k.arguments);
    EXPECT_EQ(got.status, 0) << k.intent << "\n" << got.err;
    EXPECT_EQ(got.out, k.out) << k.intent;
    EXPECT_EQ(got.err, "") << k.intent;
  }
}

// A file that is not there: MORVEL's own words, a status that is not 0, nothing on the output.
TEST(ListCommand, AMissingFileSaysSoAndFails) {
  ListRun run;
  CommandOutcome got = run.List({"nothere.eve"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err, "Morvel file NOTHERE.EVE does not exist.\n");
  EXPECT_EQ(got.out, "");
}

}  // namespace
