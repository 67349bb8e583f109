#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/ics_text.h"

// iCalendar (RFC 5545) files written and read with libical, over plain values: a day, a time of
// day and a text. What MORVEL's event file holds, and how a series is expanded through MORVEL's
// own generators, is the caller's (ics_command.cpp).

namespace ics {

struct Day {
  int32_t year;
  int32_t month;
  int32_t day;
  auto operator<=>(const Day&) const = default;
};

// --- Writing a calendar ---

// One event record as the export gives it.
struct ExportRecord {
  Day date;
  std::string text;  // the event text (the text line after its weekday prefix), plain, code page 437
  // The record's date line, when it differs from the form an import writes ("/" separators):
  // kept beside the event, so that a calendar read back gives the same line.
  std::optional<std::string> keptDateLine;
};

// One VCALENDAR, a VEVENT per record in their order. An event of a text that starts with a time
// of day (ReadTimeAtStart) starts at that time, floating (the clock's local time, as MORVEL has
// no zone), and its SUMMARY is the text after the time; any other event lasts the whole day
// (DTSTART;VALUE=DATE). A record's UID is the same at every export while the record is unchanged:
// it is made of the date, the text and, among records of the same date and text, its place.
// DTSTAMP is `stamp` for every event.
std::string WriteCalendar(std::span<const ExportRecord> records, std::time_t stamp);

// What an event record's text is, for an event's time and SUMMARY: "HH:MM " and the SUMMARY (the
// time alone for an empty one), or the SUMMARY alone.
std::string RecordTextOf(std::optional<ClockTime> time, std::string_view summary);

// --- Reading a calendar ---

// MORVEL's series generators that a recurrence rule may stand for: with the same first date,
// each makes the dates the rule does, as MORVEL counts the calendar.
enum class Generator { Yearly, Monthly, Weekly, Biweekly, SameWeekday };

// A start in the machine's local time: the day, and the time of day unless it is all day.
struct LocalStart {
  Day day;
  std::optional<ClockTime> time;
};

struct CalendarEvent {
  int line = 0;         // the line of its BEGIN:VEVENT
  std::string summary;  // UTF-8, unescaped
  // The event's whole record text (UTF-8) and date line as an export kept them, where they still
  // agree with the event's start and SUMMARY.
  std::optional<std::string> keptText;
  std::optional<std::string> keptDateLine;
  std::optional<ClockTime> time;  // the local time of day of every occurrence; none: all day
  // Either a series that a generator makes from `first` ...
  Day first{};
  std::optional<Generator> generator;
  std::optional<int> count;    // with a generator: how many dates (COUNT), else
  std::optional<Day> lastDay;  // the last date one may fall on (UNTIL), else open-ended
  std::vector<Day> excluded;   // dates the generator makes that the calendar takes out
  // ... or every occurrence's local date, in order, the taken-out ones left out already.
  std::vector<Day> dates;
  // An open-ended series stands for the dates from `from` on and before `before` alone.
  bool openEnded = false;
  Day from{};
  Day before{};
};

struct ReadSettings {
  Day today;  // the open-ended series are expanded from this day
  int years;  // ... for this many years
};

struct ReadResult {
  std::vector<CalendarEvent> events;
  std::vector<std::string> notes;  // what the calendar holds that no event record can (to-dos, ...)
  std::string error;               // not empty: the calendar is refused, this says why (and where, if known)
};

// The calendar's events, each start in the machine's local time zone (TZ honoured): a DATE is
// that day; a floating DATE-TIME its own date and time; a UTC or TZID one converted. A zone is
// the calendar's VTIMEZONE of that TZID, else the system's zone of that name. RRULE, RDATE,
// EXDATE and RECURRENCE-ID are honoured; a rule that one of MORVEL's generators stands for
// (a start that is all day or floating, as they count days in local time) is left to it, any
// other is expanded by libical. A calendar that is not whole (a BEGIN without its END, a line
// libical cannot read, an event without a start, a time zone nowhere defined) is refused.
ReadResult ReadCalendar(std::string_view text, const ReadSettings& settings);

// Whether `a` takes out an occurrence at `b`: the same day, at the same time unless one of them
// is a whole day.
bool TakesOut(const LocalStart& a, const LocalStart& b);

}  // namespace ics
