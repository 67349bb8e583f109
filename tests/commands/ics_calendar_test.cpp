/*
 * Checks the iCalendar writer and reader in memory, without running the command. For reading,
 * Event and Calendar wrap a few property lines into a complete calendar, Read parses it with a
 * fixed day and window, and OnlyEvent adds the check that exactly one event came out without an
 * error. For writing, records go to WriteCalendar with a fixed stamp and the resulting text is
 * searched. Tests that expect a time converted to local time hold a LocalZone while they read. The
 * line numbers expected in error messages count the lines the wrappers add, so a change to the
 * wrappers moves them.
 */
#include "commands/ics_calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "support/scoped_environment.h"

namespace {

using ics::CalendarEvent;
using ics::ClockTime;
using ics::Day;
using ics::Generator;

// Fixed, so that the DTSTAMP expected in CalendarHeadAndStamp does not follow the clock.
constexpr std::time_t Stamp = 1798958040;  // 2027-01-03 06:34:00 UTC
// The day that counts as today, and the years an open-ended series is read for: here from
// 2027-01-03 up to 2029-01-03.
const ics::ReadSettings Settings{{2027, 1, 3}, 2};

std::string Calendar(const std::string& body) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\n" + body + "END:VCALENDAR\r\n";
}
std::string Event(const std::string& lines) {
  return "BEGIN:VEVENT\r\nUID:u1\r\n" + lines + "END:VEVENT\r\n";
}

// The machine's local zone for one test: TZ as a user sets it.
struct LocalZone : testing_support::ScopedEnvironment {
  // Hold it in a named variable declared before the first read; a temporary would end with its own
  // statement, before the calendar is read.
  explicit LocalZone(const char* tz) : ScopedEnvironment("TZ", tz) {}
};

ics::ReadResult Read(const std::string& text) {
  return ics::ReadCalendar(text, Settings);
}

// The one event of a calendar that must be read whole.
CalendarEvent OnlyEvent(const std::string& text) {
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot stand
  // in a function that returns one. The test therefore goes on after a failure, and the empty list
  // must be caught before events[0] is touched.
  ics::ReadResult r = Read(text);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.events.size(), 1u);
  return r.events.empty() ? CalendarEvent{} : r.events[0];
}

// --- Writing ---

TEST(IcsWrite, EventsOfRecords) {
  struct Case {
    ics::ExportRecord record;
    std::vector<std::string> lines;  // each must stand in the event's text
    std::vector<std::string> absent;
    const char* intent;
  };
  // The pound sign's \x9C stands in a literal apart from the 5 behind it, because a hex escape
  // takes every hex digit that follows and \x9C5 would be read as one character. The twelve-hour
  // case shows why the old text is kept: 21:30 and "Dinner" alone would give back "21:30 Dinner",
  // not "9:30 PM Dinner".
  const Case cases[] = {
      {{{2027, 1, 5}, "Pay rent", {}},
       {"DTSTART;VALUE=DATE:20270105", "SUMMARY:Pay rent"},
       {"X-MORVEL"},
       "a text without a time is a whole day"},
      {{{2027, 1, 5}, "21:30 Dinner", {}},
       {"DTSTART:20270105T213000\r\n", "SUMMARY:Dinner"},
       {"X-MORVEL-TEXT"},
       "a time at the start is the floating start time and leaves the SUMMARY"},
      {{{2027, 1, 5}, "9:30 PM Dinner", {}},
       {"DTSTART:20270105T213000\r\n", "SUMMARY:Dinner", "X-MORVEL-TEXT:\"9:30 PM Dinner\""},
       {},
       "a twelve-hour time is its clock time, and the text as it was is kept"},
      {{{2027, 1, 5}, "12:30 PM Lunch", {}},
       {"DTSTART:20270105T123000\r\n"},
       {},
       "12:30 PM is half past noon"},
      {{{2027, 1, 5},
        "M\x81ller, Anna; \x9C"
        "5",
        {}},
       {"SUMMARY:M\u00FCller\\, Anna\\; \u00A35"},
       {},
       "code page 437 in UTF-8, with commas and semicolons escaped"},
      {{{2027, 1, 5}, "Pay rent", "01-05-2027"},
       {"X-MORVEL-DATE:01-05-2027"},
       {},
       "a date line of another form is kept"},
      {{{2027, 1, 6}, "10:00", {}},
       {"DTSTART:20270106T100000\r\n"},
       {"SUMMARY"},
       "a time alone leaves no SUMMARY, which libical would not read back empty"},
  };
  for (const Case& c : cases) {
    // A span of one over the case's own record, so what is found or missing can come only from
    // that record or the calendar's head.
    std::string text = ics::WriteCalendar(std::span(&c.record, 1), Stamp);
    for (const std::string& line : c.lines)
      EXPECT_NE(text.find(line), std::string::npos) << c.intent << "\n" << text;
    // The search covers the head as well, so "X-MORVEL" among the absent texts also forbids it in
    // PRODID.
    for (const std::string& line : c.absent)
      EXPECT_EQ(text.find(line), std::string::npos) << c.intent << "\n" << text;
  }
}

TEST(IcsWrite, CalendarHeadAndStamp) {
  ics::ExportRecord r{{2027, 1, 5}, "x", {}};
  std::string text = ics::WriteCalendar(std::span(&r, 1), Stamp);
  // rfind from position 0 can match only at the very beginning, which makes this a "starts with"
  // check.
  EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
  EXPECT_NE(text.find("VERSION:2.0\r\n"), std::string::npos);
  EXPECT_NE(text.find("PRODID:"), std::string::npos);
  EXPECT_NE(text.find("DTSTAMP:20270103T063400Z\r\n"), std::string::npos);
}

// Gives the UID values in the order the events are written. The value runs from behind "UID:" to
// the carriage return: with "UID:abc" at 10 the return is at 17, and 17 - 10 - 4 leaves three
// characters. Any "UID:" in the text counts, so the records' own texts must not hold one.
std::vector<std::string> Uids(const std::vector<ics::ExportRecord>& records) {
  std::string text = ics::WriteCalendar(records, Stamp);
  std::vector<std::string> uids;
  for (size_t at = text.find("UID:"); at != std::string::npos; at = text.find("UID:", at + 1)) {
    uids.push_back(text.substr(at + 4, text.find('\r', at) - at - 4));
  }
  return uids;
}

// A UID must follow from the record's content and not from its position: A moves from index 0 to 1
// and keeps its UID, while B turned into B! gets a new one.
TEST(IcsWrite, UidsStayWhileTheRecordStays) {
  std::vector<ics::ExportRecord> before = {{{2027, 1, 5}, "A", {}}, {{2027, 1, 6}, "B", {}}};
  std::vector<ics::ExportRecord> after = {
      {{2027, 1, 4}, "New", {}}, {{2027, 1, 5}, "A", {}}, {{2027, 1, 6}, "B!", {}}};
  std::vector<std::string> a = Uids(before);
  std::vector<std::string> b = Uids(after);
  // The sizes are asserted first, since the indexing below would run past a shorter list.
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(a, Uids(before)) << "the same file, the same UIDs";
  EXPECT_EQ(a[0], b[1]) << "a record added before it changes nothing";
  EXPECT_NE(a[1], b[2]) << "a changed text is another event";
}

// Twins need different UIDs, or a calendar program would take them for one event. The third record
// has the same text on another day, which shows that the day counts too.
TEST(IcsWrite, IdenticalRecordsTakeTheirPlace) {
  std::vector<std::string> uids =
      Uids({{{2027, 1, 5}, "A", {}}, {{2027, 1, 5}, "A", {}}, {{2027, 1, 6}, "A", {}}});
  ASSERT_EQ(uids.size(), 3u);
  EXPECT_NE(uids[0], uids[1]);
  EXPECT_NE(uids[0], uids[2]);
  // The last nine characters are where twins may differ; everything before them must be equal. A
  // change to the length of that ending has to be made here as well.
  EXPECT_EQ(uids[0].substr(0, uids[0].size() - 9), uids[1].substr(0, uids[1].size() - 9))
      << "the same record, told apart by its place alone";
}

// --- Reading: starts ---

TEST(IcsRead, StartsInLocalTime) {
  // Berlin is one hour ahead of UTC in winter and two in summer. For the calendar's own zone,
  // 20:00 in New York on 5 January is 01:00 UTC on the 6th and so 02:00 here.
  LocalZone berlin("Europe/Berlin");
  // The TZID is deliberately no name the system's zone database has, so the offsets can come only
  // from this definition.
  const char* newYorkZone =
      "BEGIN:VTIMEZONE\r\nTZID:My New York\r\nBEGIN:STANDARD\r\nDTSTART:19701101T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
      "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
  struct Case {
    std::string zones;
    std::string start;
    Day day;
    // Without a value the event lasts the whole day.
    std::optional<ClockTime> time;
    const char* intent;
  };
  const Case cases[] = {
      {"", "DTSTART;VALUE=DATE:20270105", {2027, 1, 5}, std::nullopt, "a date is that day, all day"},
      {"", "DTSTART:20270105T093000", {2027, 1, 5}, ClockTime{9, 30}, "a floating time is the clock's"},
      {"",
       "DTSTART:20270105T093000Z",
       {2027, 1, 5},
       ClockTime{10, 30},
       "UTC is an hour behind Berlin in winter"},
      {"", "DTSTART:20270705T093000Z", {2027, 7, 5}, ClockTime{11, 30}, "and two in summer"},
      {"", "DTSTART:20270105T233000Z", {2027, 1, 6}, ClockTime{0, 30}, "late in UTC is the next day here"},
      {newYorkZone,
       "DTSTART;TZID=My New York:20270105T200000",
       {2027, 1, 6},
       ClockTime{2, 0},
       "a zone of the calendar's own"},
      {"",
       "DTSTART;TZID=America/New_York:20270705T080000",
       {2027, 7, 5},
       ClockTime{14, 0},
       "a zone the calendar does not define, by its name on the system"},
  };
  for (const Case& c : cases) {
    CalendarEvent e = OnlyEvent(Calendar(c.zones + Event(c.start + "\r\nSUMMARY:x\r\n")));
    EXPECT_EQ(e.first, c.day) << c.intent;
    EXPECT_EQ(e.time, c.time) << c.intent;
    // An event without a rule still fills dates, with its one local day, so the day must be
    // converted here just as in first.
    EXPECT_EQ(e.dates, std::vector<Day>{c.day}) << c.intent;
  }
}

TEST(IcsRead, SummaryUnescaped) {
  // The doubled backslashes put a single one into the calendar: it holds "a\, b\; c\nd", where \n
  // is iCalendar's two-character escape for a line break.
  CalendarEvent e = OnlyEvent(Calendar(Event("DTSTART;VALUE=DATE:20270105\r\nSUMMARY:a\\, b\\; c\\nd\r\n")));
  EXPECT_EQ(e.summary, "a, b; c\nd");
}

TEST(IcsWrite, RecordTextOfAnEvent) {
  // The hour is padded to two digits, so 9:05 becomes "09:05".
  EXPECT_EQ(ics::RecordTextOf(ClockTime{9, 5}, "Train"), "09:05 Train");
  EXPECT_EQ(ics::RecordTextOf(ClockTime{9, 5}, ""), "09:05") << "no space behind a time alone";
  EXPECT_EQ(ics::RecordTextOf(std::nullopt, "Rent"), "Rent");
}

// OnlyEvent already fails on an error or a missing event; what remains is that the empty title
// leaves the start time intact.
TEST(IcsRead, EmptySummaryIsNoError) {
  CalendarEvent e = OnlyEvent(Calendar(Event("DTSTART:20270105T100000\r\nSUMMARY:\r\n")));
  EXPECT_EQ(e.summary, "");
  EXPECT_EQ(e.time, (ClockTime{10, 0}));
}

// A kept text is used only if it still gives the event's own time and title. "9:30 PM Dinner"
// agrees with 21:30 and Dinner; once the start is 22:00 or the title Supper, the edit made
// elsewhere wins. Spaces at the ends do not count as a difference, so " Rent " agrees with Rent.
TEST(IcsRead, KeptTextOnlyWhileItAgrees) {
  struct Case {
    std::string lines;
    std::optional<std::string> kept;
    const char* intent;
  };
  const Case cases[] = {
      {"DTSTART:20270105T213000\r\nSUMMARY:Dinner\r\nX-MORVEL-TEXT:\"9:30 PM Dinner\"\r\n", "9:30 PM Dinner",
       "the exported text"},
      {"DTSTART;VALUE=DATE:20270105\r\nSUMMARY:Rent\r\nX-MORVEL-TEXT:\" Rent \"\r\n", " Rent ",
       "the spaces at the ends of an all-day text, which libical reads no value with"},
      {"DTSTART;VALUE=DATE:20270105\r\nSUMMARY:Rent\r\nX-MORVEL-TEXT:Rent \r\n", std::nullopt,
       "a kept text out of its quotation marks is none of ours"},
      {"DTSTART:20270105T220000\r\nSUMMARY:Dinner\r\nX-MORVEL-TEXT:\"9:30 PM Dinner\"\r\n", std::nullopt,
       "another program moved the event"},
      {"DTSTART:20270105T213000\r\nSUMMARY:Supper\r\nX-MORVEL-TEXT:\"9:30 PM Dinner\"\r\n", std::nullopt,
       "another program renamed it"},
  };
  for (const Case& c : cases) EXPECT_EQ(OnlyEvent(Calendar(Event(c.lines))).keptText, c.kept) << c.intent;
}

// --- Reading: series ---

TEST(IcsRead, RulesAGeneratorStandsFor) {
  LocalZone berlin("Europe/Berlin");
  struct Case {
    std::string lines;
    std::optional<Generator> generator;
    const char* intent;
  };
  // The near misses turn on the calendar of 2027. 12 January is the second Tuesday, so a 3TU rule
  // does not include its own start. 29 January is both the fifth and the last Friday, but February
  // has only four Fridays, the last on the 26th, so "fifth" and "last" part there.
  const Case cases[] = {
      {"DTSTART;VALUE=DATE:20270314\r\nRRULE:FREQ=YEARLY\r\n", Generator::Yearly, "a birthday"},
      {"DTSTART;VALUE=DATE:20270314\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=14\r\n", Generator::Yearly,
       "the same, its day spelled out"},
      {"DTSTART;VALUE=DATE:20270131\r\nRRULE:FREQ=MONTHLY;COUNT=4\r\n", Generator::Monthly,
       "a day each month"},
      {"DTSTART:20270107T090000\r\nRRULE:FREQ=WEEKLY;UNTIL=20270225T090000\r\n", Generator::Weekly,
       "a weekly meeting at a floating time"},
      {"DTSTART;VALUE=DATE:20270107\r\nRRULE:FREQ=WEEKLY;BYDAY=TH;COUNT=3\r\n", Generator::Weekly,
       "weekly on the start's own weekday"},
      {"DTSTART;VALUE=DATE:20270107\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=3\r\n", Generator::Biweekly,
       "every other week"},
      {"DTSTART;VALUE=DATE:20270112\r\nRRULE:FREQ=MONTHLY;BYDAY=2TU;COUNT=3\r\n", Generator::SameWeekday,
       "the second Tuesday, from a second Tuesday"},
      {"DTSTART;VALUE=DATE:20270112\r\nRRULE:FREQ=MONTHLY;BYDAY=3TU;COUNT=3\r\n", std::nullopt,
       "the third Tuesday from a second one"},
      {"DTSTART;VALUE=DATE:20270129\r\nRRULE:FREQ=MONTHLY;BYDAY=-1FR;COUNT=3\r\n", std::nullopt,
       "the last Friday is not the fifth"},
      {"DTSTART;VALUE=DATE:20270107\r\nRRULE:FREQ=WEEKLY;BYDAY=TH,FR;COUNT=4\r\n", std::nullopt,
       "two days a week"},
      {"DTSTART;VALUE=DATE:20270107\r\nRRULE:FREQ=WEEKLY;INTERVAL=3;COUNT=4\r\n", std::nullopt,
       "every third week"},
      {"DTSTART;VALUE=DATE:20270107\r\nRRULE:FREQ=DAILY;COUNT=4\r\n", std::nullopt, "daily"},
      {"DTSTART;VALUE=DATE:20270314\r\nRRULE:FREQ=YEARLY;INTERVAL=2;COUNT=2\r\n", std::nullopt,
       "every other year"},
      {"DTSTART:20270107T090000Z\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n", std::nullopt,
       "in UTC the local date may move with summer time: libical's"},
      {"DTSTART;VALUE=DATE:20270107\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nRDATE;VALUE=DATE:20270110\r\n",
       std::nullopt, "with dates of its own added"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OnlyEvent(Calendar(Event(c.lines + "SUMMARY:x\r\n"))).generator, c.generator) << c.intent;
  }
}

TEST(IcsRead, GeneratorSeriesBounds) {
  CalendarEvent counted =
      OnlyEvent(Calendar(Event("DTSTART;VALUE=DATE:20270131\r\nRRULE:FREQ=MONTHLY;COUNT=4\r\n")));
  // The COUNT is handed on as a number beside the generator, not turned into a last day.
  EXPECT_EQ(counted.count, 4);
  EXPECT_FALSE(counted.openEnded);
  CalendarEvent until =
      OnlyEvent(Calendar(Event("DTSTART:20270107T100000\r\nRRULE:FREQ=WEEKLY;UNTIL=20270225T090000\r\n")));
  // lastDay is a limit in whole days and need not be an occurrence: the last Thursday up to 24
  // February is the 18th. Taking UNTIL's date alone would let in the 25th, whose 10:00 comes an
  // hour too late.
  EXPECT_EQ(until.lastDay, (Day{2027, 2, 24})) << "10:00 on the 25th is past an UNTIL of 9:00 that day";
  // The series began in 1980, yet its bounds are the window's: from the day in Settings to the
  // same day two years on.
  CalendarEvent open = OnlyEvent(Calendar(Event("DTSTART;VALUE=DATE:19800314\r\nRRULE:FREQ=YEARLY\r\n")));
  EXPECT_TRUE(open.openEnded);
  EXPECT_EQ(open.from, (Day{2027, 1, 3}));
  EXPECT_EQ(open.before, (Day{2029, 1, 3}));
  CalendarEvent out = OnlyEvent(Calendar(
      Event("DTSTART;VALUE=DATE:20270107\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nEXDATE;VALUE=DATE:20270114\r\n")));
  // A date taken out is listed apart.
  EXPECT_EQ(out.excluded, (std::vector<Day>{{2027, 1, 14}}));
}

TEST(IcsRead, OtherRulesExpandedByLibical) {
  LocalZone berlin("Europe/Berlin");
  struct Case {
    std::string body;
    std::vector<Day> dates;
    const char* intent;
  };
  // Excluded dates are not made up for: COUNT=4 from the 5th gives the 5th to the 8th, and without
  // the 6th and 7th two remain. In the UTC case 23:30 on the 5th is 00:30 on the 6th in Berlin;
  // the second occurrence falls to the EXDATE at the same instant.
  const Case cases[] = {
      {Event("DTSTART;VALUE=DATE:20270105\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"),
       {{2027, 1, 5}, {2027, 1, 6}, {2027, 1, 7}},
       "a daily COUNT"},
      {Event("DTSTART;VALUE=DATE:20270104\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE;UNTIL=20270111\r\n"),
       {{2027, 1, 4}, {2027, 1, 6}, {2027, 1, 11}},
       "two days a week up to UNTIL"},
      {Event("DTSTART;VALUE=DATE:20270105\r\nRRULE:FREQ=DAILY;COUNT=4\r\nEXDATE;VALUE=DATE:20270106,"
             "20270107\r\n"),
       {{2027, 1, 5}, {2027, 1, 8}},
       "EXDATE takes out dates, counted in COUNT"},
      {Event("DTSTART:20270105T233000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\nEXDATE:20270106T233000Z\r\n"),
       {{2027, 1, 6}},
       "EXDATE at its instant, in UTC like the start"},
      {Event("DTSTART:20270105T100000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n") +
           "BEGIN:VEVENT\r\nUID:u1\r\nRECURRENCE-ID:20270106T100000\r\nDTSTART:20270106T150000\r\nEND:"
           "VEVENT\r\n",
       {{2027, 1, 5}, {2027, 1, 7}},
       "an occurrence that an event of its own stands in for"},
      {Event("DTSTART;VALUE=DATE:20261201\r\nRRULE:FREQ=DAILY;INTERVAL=10\r\n"),
       {},
       "an open-ended series before the window's end: checked below"},
  };
  for (const Case& c : cases) {
    ics::ReadResult r = Read(Calendar(c.body));
    ASSERT_EQ(r.error, "") << c.intent;
    // Not a check for exactly one event, because the RECURRENCE-ID case holds two; the series is
    // the first of them.
    ASSERT_FALSE(r.events.empty()) << c.intent;
    // No dates in a case means that only reading without an error is checked.
    if (c.dates.empty()) continue;
    EXPECT_EQ(r.events[0].dates, c.dates) << c.intent;
  }
}

// Ten-day steps from 1 December reach 31 December and then 10 January, the first day not before 3
// January 2027. The 36th date is 350 days later, 26 December; the next, 5 January 2028, lies past
// the one-year window.
TEST(IcsRead, OpenEndedSeriesKeepsItsWindow) {
  ics::ReadResult r = ics::ReadCalendar(
      Calendar(Event("DTSTART;VALUE=DATE:20261201\r\nRRULE:FREQ=DAILY;INTERVAL=10\r\n")), {{2027, 1, 3}, 1});
  ASSERT_EQ(r.events.size(), 1u);
  const std::vector<Day>& dates = r.events[0].dates;
  ASSERT_FALSE(dates.empty());
  EXPECT_EQ(dates.front(), (Day{2027, 1, 10})) << "nothing before today";
  EXPECT_EQ(dates.back(), (Day{2027, 12, 26})) << "nothing a year after it";
  EXPECT_EQ(dates.size(), 36u);
}

TEST(IcsRead, CancelledAndOtherComponentsLeftOut) {
  ics::ReadResult r = Read(Calendar(Event("DTSTART;VALUE=DATE:20270105\r\nSTATUS:CANCELLED\r\n") +
                                    "BEGIN:VTODO\r\nUID:t\r\nSUMMARY:todo\r\nEND:VTODO\r\n"));
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(r.events.empty());
  // One note for the cancelled event and one for the VTODO: what is left out is reported, but it
  // is no error.
  EXPECT_EQ(r.notes.size(), 2u);
}

TEST(IcsRead, ByteOrderMarkAndBareEvent) {
  // The three bytes are the UTF-8 byte order mark, which must not hide the BEGIN:VCALENDAR behind
  // it.
  EXPECT_EQ(Read("\xEF\xBB\xBF" + Calendar(Event("DTSTART;VALUE=DATE:20270105\r\n"))).events.size(), 1u);
  EXPECT_EQ(Read(Event("DTSTART;VALUE=DATE:20270105\r\n")).events.size(), 1u)
      << "an event with no calendar round it";
}

// --- Reading: calendars refused ---

TEST(IcsRead, BrokenCalendarsRefused) {
  struct Case {
    std::string text;
    const char* error;
    const char* intent;
  };
  const Case cases[] = {
      {"", "holds no calendar", "an empty file"},
      {"hello\r\n", "line 1: this is not an iCalendar file", "not a calendar"},
      {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270105\r\nEND:VEVENT\r\n",
       "line 1: BEGIN:VCALENDAR is never closed", "cut short"},
      {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270105\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
       "line 4: END:VTODO does not close BEGIN:VEVENT of line 2", "an END of another component"},
      {"BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\nEND:VEVENT\r\n", "line 3: END:VEVENT closes nothing",
       "an END too many"},
      {Calendar(Event("DTSTART:2027XX05\r\n")), "line 6: libical: Can't parse as DATE-TIME",
       "a start that is no date"},
      {Calendar(Event("DTSTART;VALUE=DATE:20270105\r\nRRULE:FREQ=SOMETIMES\r\n")),
       "line 7: libical: Can't parse as RECUR", "a rule that is none"},
      {Calendar(Event("SUMMARY:x\r\n")), "line 4: the event has no start (DTSTART)", "no start"},
      {Calendar(Event("DTSTART;TZID=Nowhere/Atlantis:20270105T100000\r\n")),
       "line 4: the time zone \"Nowhere/Atlantis\" is defined neither", "an unknown zone"},
  };
  for (const Case& c : cases) {
    ics::ReadResult r = Read(c.text);
    // Only a part of the message is compared, so the wording around it may change.
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.intent << ": " << r.error;
    // A calendar with an error yields no events at all, not even those before the faulty line.
    EXPECT_TRUE(r.events.empty()) << c.intent;
  }
}

}  // namespace
