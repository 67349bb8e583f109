#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ics_run.h"
#include "support/run_command.h"

namespace {

using ics_test::Calendar;
using ics_test::Event;
using ics_test::Fixture;
using ics_test::IcsRun;
using ics_test::Records;

constexpr const char* EventFile = "COMEVENT";

bool Says(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each well-formed file a calendar program wrote is read whole: every event a record on its
// local date (Berlin) with its local time in front, in the file a missing event file becomes.
TEST(IcsImport, FilesOfCalendarPrograms) {
  struct Case {
    const char* file;
    std::vector<std::string> records;
    std::vector<std::string> report;  // each must stand in the report
    const char* intent;
  };
  const Case cases[] = {
      {"alarm_google_future.ics",
       {"10/04/2024|Fri 20:15 event with alarms"},
       {"added   10/04/2024 20:15 event with alarms", "1 event added"},
       "Google's export: UTC, in summer time here; its zone and alarms change nothing"},
      {"america_new_york.ics",
       {"08/29/2014|Fri 14:00 an event with a custom tz name"},
       {"1 event added"},
       "a time zone of the calendar's own, six hours behind"},
      {"issue_1081_event_with_rrule.ics",
       {"01/01/2025|Wed 11:00 Test Event", "01/02/2025|Thu 11:00 Test Event",
        "01/03/2025|Fri 11:00 Test Event", "01/04/2025|Sat 11:00 Test Event",
        "01/05/2025|Sun 11:00 Test Event", "01/06/2025|Mon 11:00 Test Event",
        "01/07/2025|Tue 11:00 Test Event", "01/08/2025|Wed 11:00 Test Event",
        "01/09/2025|Thu 11:00 Test Event", "01/10/2025|Fri 11:00 Test Event"},
       {"10 events added"},
       "a daily series of ten"},
      {"event_with_unicode_fields.ics",
       {"10/10/2010|Sun 12:00 Non-ASCII Test: \x8E\x99\x9A \x84\x94\x81 ?"},
       {"added   10/10/2010 12:00 Non-ASCII Test: \u00C4\u00D6\u00DC \u00E4\u00F6\u00FC ?",
        "written otherwise (the file cannot hold them): \u20AC as ?"},
       "umlauts in code page 437, the euro sign it lacks shown in the report"},
  };
  for (const Case& c : cases) {
    IcsRun run;
    auto outcome = run.Import(Fixture(c.file));
    EXPECT_EQ(outcome.status, 0) << c.intent << "\n" << outcome.err;
    std::string file = run.Get(EventFile);
    EXPECT_EQ(file.substr(0, 5), "14 \r\n") << c.intent << ": a new file as the set-up makes it";
    EXPECT_EQ(Records(file), c.records) << c.intent;
    for (const std::string& line : c.report)
      EXPECT_TRUE(Says(outcome.out, line)) << c.intent << "\n" << outcome.out;
  }
}

// A calendar with no events adds nothing, and makes no file.
TEST(IcsImport, CalendarsWithoutEvents) {
  for (const char* file : {"bom_calendar.ics", "calendar_with_unicode.ics"}) {
    IcsRun run;
    auto outcome = run.Import(Fixture(file));
    EXPECT_EQ(outcome.status, 0) << file << "\n" << outcome.err;
    EXPECT_TRUE(Says(outcome.out, "0 events added")) << file;
    EXPECT_FALSE(run.Has(EventFile)) << file;
  }
}

// A broken calendar is refused with a message that says where, and changes nothing: an event
// file stays byte for byte, a missing one is not made.
TEST(IcsImport, BrokenCalendarsChangeNothing) {
  struct Case {
    std::string file;  // a fixture, or the text itself when it is no file's name
    std::string message;
    const char* intent;
  };
  const Case cases[] = {
      {"big_bad_calendar.ics", "line 1: BEGIN:VCALENDAR is never closed", "twenty events and no end"},
      {"small_bad_calendar.ics", "line 1: BEGIN:VCALENDAR is never closed", "one event and no end"},
      {"event_with_escaped_characters.ics", "line 1: the event has no start (DTSTART)",
       "an event with no date"},
      {Calendar(Event("DTSTART;VALUE=DATE:20270105\r\nSUMMARY:ok\r\n") + Event("DTSTART:2027XX06\r\n")),
       "line 9: libical: Can't parse as DATE-TIME", "one bad event among good ones adds none of them"},
  };
  const std::string existing = "7 \r\n01/02/2027\r\nSat old\r\n";
  for (const Case& c : cases) {
    for (bool exists : {true, false}) {
      IcsRun run;
      if (exists) run.Put(EventFile, existing);
      auto outcome = c.file.find(".ics") != std::string::npos && c.file.find("BEGIN") == std::string::npos
                         ? run.Import(Fixture(c.file))
                         : run.ImportText(c.file);
      EXPECT_EQ(outcome.status, 1) << c.intent;
      EXPECT_TRUE(Says(outcome.err, "The calendar is refused, nothing was changed: " + c.message))
          << c.intent << "\n"
          << outcome.err;
      EXPECT_EQ(outcome.out, "") << c.intent;
      if (exists) {
        EXPECT_EQ(run.Get(EventFile), existing) << c.intent;
      } else {
        EXPECT_FALSE(run.Has(EventFile)) << c.intent;
      }
    }
  }
}

// An event already in the file (the same date and text) is not added again, as often as the
// file holds it: a second import of the same calendar adds nothing.
TEST(IcsImport, SecondImportAddsNothing) {
  IcsRun run;
  std::string calendar = Calendar(Event("DTSTART;VALUE=DATE:20270105\r\nSUMMARY:Twice\r\n") +
                                  Event("DTSTART;VALUE=DATE:20270105\r\nSUMMARY:Twice\r\n") +
                                  Event("DTSTART:20270106T090000\r\nSUMMARY:Dentist\r\n"));
  run.Put(EventFile, "14 \r\n01-05-2027\r\nTue Twice\r\n");
  auto first = run.ImportText(calendar);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(Says(first.out, "2 events added, 1 already there")) << first.out;
  EXPECT_TRUE(Says(first.out, "skipped 01/05/2027 Twice  (already in the file)"))
      << "a date line of other separators is the same date\n"
      << first.out;
  std::string afterFirst = run.Get(EventFile);
  EXPECT_EQ(Records(afterFirst).size(), 3u);
  auto second = run.ImportText(calendar);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(Says(second.out, "0 events added, 3 already there")) << second.out;
  EXPECT_EQ(run.Get(EventFile), afterFirst);
}

// An import that writes leaves the event file read-only, as a visit's end does, so that other
// tools see it kept between visits; the visit after it reads and writes it as ever.
TEST(IcsImport, LeavesTheReadOnlyMarkOfAVisitsEnd) {
  for (bool exists : {true, false}) {
    IcsRun run;
    if (exists) {
      run.Put(EventFile, "14 \r\n01/02/2027\r\nSat old\r\n");
      std::filesystem::permissions(run.Path(EventFile), std::filesystem::perms::owner_read);
    }
    auto outcome = run.ImportText(Calendar(Event("DTSTART;VALUE=DATE:20270105\r\nSUMMARY:new\r\n")));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    auto perms = std::filesystem::status(run.Path(EventFile)).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none) << exists;
    EXPECT_EQ(Records(run.Get(EventFile)).size(), exists ? 2u : 1u);
  }
}

// The times an import writes are 24-hour HH:MM, which the table's sort puts in the day's order.
TEST(IcsImport, TimesSortedWithinTheDay) {
  IcsRun run;
  auto outcome = run.ImportText(Calendar(Event("DTSTART:20270105T140000\r\nSUMMARY:Afternoon\r\n") +
                                         Event("DTSTART:20270105T090500\r\nSUMMARY:Morning\r\n") +
                                         Event("DTSTART:20270105T000000\r\nSUMMARY:Midnight\r\n") +
                                         Event("DTSTART;VALUE=DATE:20270104\r\nSUMMARY:Day before\r\n")));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Records(run.Get(EventFile)),
            (std::vector<std::string>{"01/04/2027|Mon Day before", "01/05/2027|Tue 00:00 Midnight",
                                      "01/05/2027|Tue 09:05 Morning", "01/05/2027|Tue 14:00 Afternoon"}));
}

// An import that would take the file past the table's 600 events adds none and says how many it
// needed.
TEST(IcsImport, TableLimitAddsNothing) {
  IcsRun run;
  std::string file = "14 \r\n";
  for (int i = 0; i < 595; ++i) file += "01/01/2026\r\nThu old " + std::to_string(i) + "\r\n";
  run.Put(EventFile, file);
  auto tooMany =
      run.ImportText(Calendar(Event("DTSTART;VALUE=DATE:20270105\r\nRRULE:FREQ=DAILY;COUNT=6\r\n")));
  EXPECT_EQ(tooMany.status, 1);
  EXPECT_TRUE(
      Says(tooMany.err, "The calendar needs 6 new records and c:\\comevent holds 595 of the table's 600"))
      << tooMany.err;
  EXPECT_EQ(run.Get(EventFile), file);
  auto fits = run.ImportText(Calendar(Event("DTSTART;VALUE=DATE:20270105\r\nRRULE:FREQ=DAILY;COUNT=5\r\n")));
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(Records(run.Get(EventFile)).size(), 600u) << "up to the last slot";
}

// A text longer than the table keeps is cut to its 65 characters, and the report says so.
TEST(IcsImport, LongTextCut) {
  IcsRun run;
  std::string summary(70, 'x');
  auto outcome = run.ImportText(Calendar(Event("DTSTART:20270105T080000\r\nSUMMARY:" + summary + "\r\n")));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Records(run.Get(EventFile)),
            (std::vector<std::string>{"01/05/2027|Tue 08:00 " + std::string(59, 'x')}))
      << "the time counts in the 65";
  EXPECT_TRUE(Says(outcome.out, "cut to 65 of its 76 characters")) << outcome.out;
  EXPECT_TRUE(Says(outcome.out, "1 text cut")) << outcome.out;
}

// Into a protected file the texts go scrambled, as the store scrambles; what the scrambling
// cannot keep (bytes of 80h and above) is written as its closest ASCII letter and reported.
TEST(IcsImport, ProtectedFileKeepsToAscii) {
  IcsRun run;
  std::string header = "14 ";
  for (char c : std::string("secret")) header += char(uint8_t(c) << 1);
  run.Put(EventFile, header + "\r\n");
  ics_test::CommandSetup setup;
  setup.hasTerminal = true;
  setup.typeAfter = "Please enter the password: ";
  setup.typed = "secret\r";
  auto outcome = run.ImportText(
      Calendar(Event("DTSTART;VALUE=DATE:20270105\r\nSUMMARY:M\u00FCller \u00BD\r\n")), {}, setup);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::string scrambled;
  for (char c : std::string("Muller ?")) scrambled += char(uint8_t(c) << 1);
  EXPECT_EQ(Records(run.Get(EventFile)), (std::vector<std::string>{"01/05/2027|Tue " + scrambled}));
  EXPECT_TRUE(Says(outcome.out, "\u00FC as u \u00BD as ?")) << outcome.out;
}

// An open-ended series stands for its dates from today for the years asked (two by default),
// made by MORVEL's own generator; --years goes before or after --import-ics.
TEST(IcsImport, OpenEndedSeriesForTheYearsAsked) {
  std::string birthday =
      Calendar(Event("DTSTART;VALUE=DATE:19800314\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Anna\r\n"));
  struct Case {
    std::vector<std::string> before;  // options before --import-ics
    std::vector<std::string> after;   // and after it
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {{}, {}, {"03/14/2027|Sun Anna", "03/14/2028|Tue Anna"}},
      {{}, {"--years", "1"}, {"03/14/2027|Sun Anna"}},
      {{"--years=3"}, {}, {"03/14/2027|Sun Anna", "03/14/2028|Tue Anna", "03/14/2029|Wed Anna"}},
  };
  for (const Case& c : cases) {
    IcsRun run;
    std::string ics = run.Path("..").string() + "/" + run.drive.path().filename().string() + ".ics";
    std::ofstream(ics, std::ios::binary) << birthday;
    std::vector<std::string> options = c.before;
    options.insert(options.end(), {"--import-ics", ics});
    options.insert(options.end(), c.after.begin(), c.after.end());
    auto outcome = run.Run(options, {});
    std::filesystem::remove(ics);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Records(run.Get(EventFile)), c.records) << c.records.size() << " years";
  }
}

// A series whose rule a generator stands for takes the generator's dates, with RFC 5545's count:
// the dates a month does not have are not counted, the dates EXDATE takes out are.
TEST(IcsImport, SeriesThroughTheGenerators) {
  struct Case {
    std::string lines;
    std::vector<std::string> dates;
    const char* intent;
  };
  const Case cases[] = {
      {"DTSTART;VALUE=DATE:20270131\r\nRRULE:FREQ=MONTHLY;COUNT=3\r\n",
       {"01/31/2027", "03/31/2027", "05/31/2027"},
       "the 31st of three months that have one"},
      {"DTSTART;VALUE=DATE:20270129\r\nRRULE:FREQ=MONTHLY;BYDAY=5FR;COUNT=2\r\n",
       {"01/29/2027", "04/30/2027"},
       "a fifth Friday where there is one"},
      {"DTSTART;VALUE=DATE:20270107\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=20270204\r\nEXDATE;VALUE=DATE:"
       "20270121\r\n",
       {"01/07/2027", "02/04/2027"},
       "every other week up to UNTIL, one taken out"},
      {"DTSTART;VALUE=DATE:20270107\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nEXDATE;VALUE=DATE:20270114\r\n",
       {"01/07/2027", "01/21/2027"},
       "COUNT counts what EXDATE takes out"},
  };
  for (const Case& c : cases) {
    IcsRun run;
    auto outcome = run.ImportText(Calendar(Event(c.lines + "SUMMARY:s\r\n")));
    EXPECT_EQ(outcome.status, 0) << c.intent << "\n" << outcome.err;
    std::vector<std::string> dates;
    for (const std::string& r : Records(run.Get(EventFile))) dates.push_back(r.substr(0, r.find('|')));
    EXPECT_EQ(dates, c.dates) << c.intent;
  }
}

// "-" reads the calendar from standard input; MORVEL's own arguments name the file, day-first
// dates and all.
TEST(IcsImport, StandardInputAndOwnArguments) {
  IcsRun run;
  auto outcome = testing_support::RunCommand(
      std::string(ics_test::Zone) + " " + commands_test::MorvelBinary() + " --drive-c '" +
      run.drive.path().string() + "' --date " + ics_test::Today + " --import-ics - birthday.eve -u < '" +
      Fixture("alarm_google_future.ics") + "'");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(Says(outcome.output, "BIRTHDAY.EVE: 1 event added")) << outcome.output;
  EXPECT_EQ(Records(run.Get("BIRTHDAY.EVE")),
            (std::vector<std::string>{"04/10/2024|Fri 20:15 event with alarms"}));
}

TEST(IcsImport, OptionErrors) {
  struct Case {
    std::vector<std::string> options;
    const char* message;
  };
  const Case cases[] = {
      {{"--import-ics", "x.ics", "--years", "0"}, "--years is a number of years from 1 to 100, not 0"},
      {{"--import-ics", "x.ics", "--export-ics"}, "--export-ics cannot go with --import-ics"},
      {{"--import-ics", "/nonexistent/x.ics"}, "cannot read /nonexistent/x.ics"},
  };
  for (const Case& c : cases) {
    IcsRun run;
    auto outcome = run.Run(c.options, {});
    EXPECT_NE(outcome.status, 0) << c.message;
    EXPECT_TRUE(Says(outcome.err, c.message)) << outcome.err;
    EXPECT_FALSE(run.Has(EventFile));
  }
}

}  // namespace
