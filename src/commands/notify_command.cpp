/*
 * Prints how many events fall on today and tomorrow, then one line for each. NotifyCommand reads
 * the arguments, fixes today's day number once for all files, and has CollectDays walk each file
 * as it is opened, adding to one shared DayEvents. Output waits until the last file is read, so a
 * file that fails to open ends the command with its code and no summary.
 */
#include "commands/notify_command.h"

#include <string>
#include <vector>

#include "commands/command_io.h"
#include "dates/dates.h"
#include "mainscreen/reminder_screen.h"
#include "platform/runtime/io_error.h"
#include "store/event_file.h"

namespace commands {

namespace {

struct DayEvents {
  int today = 0, tomorrow = 0;
  std::vector<std::string> lines;  // CP437: "Today: 12/25/2026 Fri Christmas"
};

// The open file's events of today and tomorrow, added to `events` in the file's order.
void CollectDays(Mrvcmd& p, int32_t today, DayEvents& events) {
  morvel::StoreState& s = p.store();
  morvel::EventWalk walk(p);
  // The loop below reads before it tests, so a file without records has to leave here.
  if (walk.Ended(rt::Tested)) return;
  do {
    walk.ReadEvent(rt::Tested);
    int32_t distance = morvel::DayDistanceFrom(p, today);
    if (distance != 0 && distance != 1) continue;
    // Only a record that is kept gets unscrambled, before its text is copied into the line.
    if (s.FileProtected) morvel::UnscrambleText(p);
    (distance == 0 ? events.today : events.tomorrow) += 1;
    std::string& line = events.lines.emplace_back(distance == 0 ? TodayWord : TomorrowWord);
    line += ": ";
    line += s.DateBuffer.view();
    line += ' ';
    line += s.TextBuffer.view();
  } while (!walk.Ended(rt::Tested));
}

std::string Count(int n, std::string_view when) {
  return std::to_string(n) + (n == 1 ? " event " : " events ") + std::string(when);
}

// "MORVEL: 2 events today, 1 event tomorrow"
std::string Summary(const DayEvents& events) {
  std::string summary(SummaryStart);
  if (events.today > 0) summary += Count(events.today, "today");
  if (events.today > 0 && events.tomorrow > 0) summary += ", ";
  if (events.tomorrow > 0) summary += Count(events.tomorrow, "tomorrow");
  return summary;
}

}  // namespace

uint8_t NotifyCommand(Mrvcmd& p) {
  morvel::ReadVisitArguments(p);
  std::vector<std::string> files = NamedEventFiles(p);
  morvel::RefreshToday(p);
  int32_t today = morvel::TodayDayNumber(p);
  DayEvents events;
  for (const std::string& file : files) {
    if (uint8_t code = OpenNamedEventFile(p, file); code != Done) return code;
    CollectDays(p, today, events);
  }
  // With nothing on either day there is no output at all, not even a line end.
  if (events.today + events.tomorrow == 0) return Done;
  // Line ends as bytes: WriteText shows every byte as the PC's screen does.
  WriteText(p, StandardOutput, Summary(events));
  for (const std::string& line : events.lines) {
    WriteBytes(p, StandardOutput, "\n");
    WriteText(p, StandardOutput, line);
  }
  WriteBytes(p, StandardOutput, "\n");
  return Done;
}

}  // namespace commands
