#include "commands/ics_command.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "codepage/cp437.h"
#include "commands/command_io.h"
#include "commands/ics_calendar.h"
#include "commands/ics_library.h"
#include "dates/dates.h"
#include "dates/repeat_events.h"
#include "mainscreen/opening.h"
#include "mainscreen/reminder_screen.h"
#include "platform/dos/psp.h"
#include "platform/runtime/interrupts.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/params.h"
#include "platform/runtime/strings.h"
#include "store/event_file.h"
#include "store/event_table.h"

namespace commands {

namespace {

using machine::Registers;

constexpr int PrefixLength = 4;  // "Mon ", before the event text
// What the table keeps of an event text: its 69 characters less the weekday prefix.
constexpr size_t TextRoom = size_t(morvel::TableTextLength - PrefixLength);
constexpr uint16_t ReadChunk = 0x4000;
constexpr int MostYears = 100;

uint16_t Dos(Mrvcmd& p, Registers& r) {
  p.machine().Interrupt(rt::DosInt, r);
  return r.Carry() ? r.ax : 0;
}

// --- What the commands read ---

// The whole of handle 0, read in large pieces through the heap (or the typed-line buffer when
// the heap has no room); false when a read fails.
bool ReadStandardInput(Mrvcmd& p, std::string& out) {
  rt::Heap heap = p.heap();
  uint16_t size = heap.LargestFree() >= ReadChunk ? ReadChunk : uint16_t(sizeof p.command().typed);
  machine::FarPtr buffer = size == ReadChunk ? heap.Allocate(size) : p.AddressOf(p.command().typed);
  bool good = true;
  for (;;) {
    Registers r;
    r.ah(rt::dos_fn::Read);
    r.bx = StandardInput;
    r.cx = size;
    r.ds = buffer.seg;
    r.dx = buffer.off;
    if (Dos(p, r) != 0) {
      good = false;
      break;
    }
    if (r.ax == 0) break;
    out.append(reinterpret_cast<const char*>(p.memory().Data(buffer.Linear(), r.ax)), r.ax);
  }
  if (size == ReadChunk) heap.Release(buffer, size);
  return good;
}

// The first word of the command tail when it starts with `prefix`, taken off the tail; empty
// otherwise, and then the tail stays as it is.
std::string TakeOption(Mrvcmd& p, std::string_view prefix) {
  const dos::Psp& psp = p.memory().At<dos::Psp>({p.psp(), 0});
  std::string_view tail(psp.tail, std::min<size_t>(psp.tailLength, dos::MaxTailLength));
  size_t start = tail.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  if (rt::UpCase(tail.substr(start, prefix.size())) != prefix) return {};
  return TakeCommandWord(p);
}

ics::Day Today(Mrvcmd& p) {
  morvel::ClockDate today = morvel::ReadClock(p);
  return {today.year, today.month, today.day};
}

// The moment the calendar is made, for its DTSTAMP: the host's clock, as the machine's time of
// day starts at midnight with every boot and its date may be set to another day (--date).
std::time_t Now() {
  return std::time(nullptr);
}

std::string TwoDigits(int32_t value) {
  return std::string(1, char('0' + value / 10 % 10)) + char('0' + value % 10);
}

// A date line as the series generators write one: both fields with two digits in the visit's
// order, "/" after each, the year in decimal.
std::string DateLine(Mrvcmd& p, ics::Day d) {
  bool monthFirst = p.dates().dateOrder == morvel::DateOrder::MonthFirst;
  return TwoDigits(monthFirst ? d.month : d.day) + "/" + TwoDigits(monthFirst ? d.day : d.month) + "/" +
         std::to_string(d.year);
}

std::optional<ics::Day> DayOfLine(Mrvcmd& p, std::string_view line) {
  if (!morvel::IsValidDate(line, p.dates().dateOrder)) return std::nullopt;
  morvel::DateFields f = morvel::ReadDateFields(line, p.dates().dateOrder);
  return ics::Day{f.year, f.month, f.day};
}

// --- /EXPORT ---

// The records of the open event file, its texts plain; a record with no date is left out and
// named.
void CollectRecords(Mrvcmd& p, std::vector<ics::ExportRecord>& records) {
  morvel::StoreState& s = p.store();
  morvel::EventWalk walk(p);
  uint32_t record = 0;
  while (!walk.Ended(rt::Tested)) {
    walk.ReadEvent(rt::Tested);
    ++record;
    if (s.DateBuffer.Empty()) continue;  // deleted
    std::optional<ics::Day> day = DayOfLine(p, s.DateBuffer.view());
    if (!day) {
      Complain(p, s.EventFile.str() + ": record " + std::to_string(record) + " left out, its date " +
                      s.DateBuffer.str() + " is none");
      continue;
    }
    if (s.FileProtected) morvel::UnscrambleText(p);
    ics::ExportRecord r{*day, rt::Copy(s.TextBuffer, PrefixLength + 1, morvel::TextLineLength), std::nullopt};
    if (s.DateBuffer.view() != DateLine(p, *day)) r.keptDateLine = s.DateBuffer.str();
    records.push_back(std::move(r));
  }
  morvel::EndEventFileWalk(p);
}

// --- /IMPORT ---

// One record the calendar gives.
struct NewRecord {
  std::string dateLine;
  ics::Day day;
  const ics::RecordText* text;
};

// The records of one event: its dates, made by MORVEL's generator where one stands for its
// rule.
void EventDates(Mrvcmd& p, const ics::CalendarEvent& e, std::vector<ics::Day>& dates) {
  if (!e.generator) {
    dates = e.dates;
    return;
  }
  static constexpr morvel::Series Kinds[] = {morvel::Series::Yearly, morvel::Series::Monthly,
                                             morvel::Series::Weekly, morvel::Series::Biweekly,
                                             morvel::Series::SameWeekday};
  p.store().DateBuffer = DateLine(p, e.first);
  int made = 0;
  morvel::SeriesDates(p, Kinds[int(*e.generator)], [&](std::string_view line) {
    std::optional<ics::Day> d = DayOfLine(p, line);
    if (!d) return true;
    if (e.lastDay && *d > *e.lastDay) return false;
    if (e.openEnded && !(*d < e.before)) return false;
    ++made;  // COUNT counts the dates taken out too
    bool out = std::find(e.excluded.begin(), e.excluded.end(), *d) != e.excluded.end();
    if (!out && !(e.openEnded && *d < e.from)) dates.push_back(*d);
    return !e.count || made < *e.count;
  });
}

// The stored form of an event text: scrambled in a protected file, as the store scrambles.
std::string StoredText(Mrvcmd& p, const std::string& text) {
  morvel::StoreState& s = p.store();
  if (!s.FileProtected) return text;
  s.TextBuffer = text;
  morvel::ScrambleText(p);
  return s.TextBuffer.str();
}

using RecordKey = std::pair<ics::Day, std::string>;  // the date and the stored text

// The records of the open event file into the table as stored, the deleted ones left out, and
// how many times each (date, text) stands there; false when the table cannot hold them all.
bool LoadRecords(Mrvcmd& p, std::map<RecordKey, int>& held, uint32_t& count) {
  morvel::StoreState& s = p.store();
  morvel::ClearTable(p);
  s.NextSlot = 1;
  s.tableOverflow = 0;
  s.overflowRecord = 0;
  morvel::EventWalk walk(p);
  count = 0;
  while (!walk.Ended(rt::Tested)) {
    walk.ReadEvent(rt::Tested);
    if (s.DateBuffer.Empty()) continue;
    if (++count > uint32_t(morvel::EventTableSlots)) continue;
    morvel::StoreEvent(p);
    if (std::optional<ics::Day> d = DayOfLine(p, s.DateBuffer.view())) {
      ++held[{*d, rt::Copy(s.TextBuffer, PrefixLength + 1, int(TextRoom))}];
    }
  }
  rt::TextFile(p, s.eventFileRec).Close(rt::Tested);
  return count <= uint32_t(morvel::EventTableSlots);
}

std::string Plural(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The report's line of one record: its date line and text as the main screen shows them.
void ReportLine(Mrvcmd& p, std::string_view what, const NewRecord& r, std::string_view why = {}) {
  WriteBytes(p, StandardOutput, what);
  WriteText(p, StandardOutput, r.dateLine + " " + r.text->bytes);
  if (!why.empty()) WriteBytes(p, StandardOutput, why);
  WriteBytes(p, StandardOutput, "\n");
}

// What one event's text lost: the characters written otherwise, and the cut.
void ReportText(Mrvcmd& p, const NewRecord& r, const ics::CalendarEvent& e) {
  const ics::RecordText& t = *r.text;
  if (t.cutFrom > 0) {
    WriteBytes(p, StandardOutput,
               "  cut to " + std::to_string(TextRoom) + " of its " + std::to_string(t.cutFrom) +
                   " characters, the most a record keeps (event of line " + std::to_string(e.line) + ")\n");
  }
  if (t.replaced.empty()) return;
  std::string line = "  written otherwise (the file cannot hold them):";
  for (const ics::RecordText::Replaced& x : t.replaced) {
    line += " ";
    codepage::AppendUtf8(line, x.c);
    line += " as " + std::string(1, x.as);
  }
  WriteBytes(p, StandardOutput, line + "\n");
}

struct Plan {
  std::vector<ics::RecordText> texts;  // one per event
  std::vector<NewRecord> added;
  std::vector<NewRecord> skipped;
  std::vector<const ics::CalendarEvent*> addedEvents, skippedEvents;
};

// Every record of the calendar, against what the file holds: an event already there (the same
// date and stored text) as often as the calendar has it is not added again.
void PlanImport(Mrvcmd& p, const ics::ReadResult& calendar, std::map<RecordKey, int> held, Plan& plan) {
  bool asciiOnly = p.store().FileProtected;
  plan.texts.clear();
  plan.texts.reserve(calendar.events.size());
  for (const ics::CalendarEvent& e : calendar.events) {
    std::string text = e.keptText ? *e.keptText : ics::RecordTextOf(e.time, e.summary);
    plan.texts.push_back(ics::Utf8ToRecordText(text, asciiOnly, TextRoom));
  }
  for (size_t i = 0; i < calendar.events.size(); ++i) {
    const ics::CalendarEvent& e = calendar.events[i];
    std::vector<ics::Day> dates;
    EventDates(p, e, dates);
    std::string stored = StoredText(p, plan.texts[i].bytes);
    for (ics::Day d : dates) {
      NewRecord r{DateLine(p, d), d, &plan.texts[i]};
      if (e.keptDateLine && DayOfLine(p, *e.keptDateLine) == d) r.dateLine = *e.keptDateLine;
      auto there = held.find({d, stored});
      if (there != held.end() && there->second > 0) {
        --there->second;
        plan.skipped.push_back(r);
        plan.skippedEvents.push_back(&e);
      } else {
        plan.added.push_back(r);
        plan.addedEvents.push_back(&e);
      }
    }
  }
}

// The new records into the table after the loaded ones, sorted as after every addition, and
// the file rewritten by the store's save.
void AddRecords(Mrvcmd& p, const Plan& plan) {
  morvel::StoreState& s = p.store();
  for (const NewRecord& r : plan.added) {
    s.DateBuffer = r.dateLine;
    morvel::WeekdayOfDate(p);
    s.TextBuffer = p.dates().WeekdayName.str() + " " + StoredText(p, r.text->bytes);
    morvel::StoreEvent(p);
  }
  s.SortLimit = s.NextSlot;
  morvel::SortByDate(p);
  morvel::SortByTime(p);
  morvel::SaveTable(p);
}

void Report(Mrvcmd& p, const ics::ReadResult& calendar, const Plan& plan, bool made) {
  morvel::StoreState& s = p.store();
  if (made) {
    WriteText(p, StandardOutput,
              s.EventFile.str() + " made, with " + std::to_string(NewFileDaysNotice) +
                  " days notice and no password");
    WriteBytes(p, StandardOutput, "\n");
  }
  size_t cut = 0;
  size_t replaced = 0;
  const ics::RecordText* last = nullptr;
  for (size_t i = 0; i < plan.added.size(); ++i) {
    ReportLine(p, "added   ", plan.added[i]);
    if (plan.added[i].text == last) continue;
    last = plan.added[i].text;
    ReportText(p, plan.added[i], *plan.addedEvents[i]);
    cut += last->cutFrom > 0;
    replaced += !last->replaced.empty();
  }
  for (const NewRecord& r : plan.skipped) ReportLine(p, "skipped ", r, "  (already in the file)");
  for (const std::string& note : calendar.notes) WriteBytes(p, StandardOutput, "left out: " + note + "\n");
  std::string summary = s.EventFile.str() + ": " + Plural(plan.added.size(), "event added", "events added") +
                        ", " + std::to_string(plan.skipped.size()) + " already there";
  if (cut > 0) summary += ", " + Plural(cut, "text cut", "texts cut");
  if (replaced > 0)
    summary += ", " + Plural(replaced, "text with characters written otherwise",
                             "texts with characters written otherwise");
  WriteText(p, StandardOutput, summary);
  WriteBytes(p, StandardOutput, "\n");
}

// libical, which the calendar commands need and the rest of morvel does not; false, and the
// reason on handle 2, when it is not there.
bool HaveLibical(Mrvcmd& p) {
  std::string error;
  if (ics::LoadLibical(error)) return true;
  Complain(p, "MRVCMD: " + error);
  return false;
}

}  // namespace

uint8_t ExportCommand(Mrvcmd& p) {
  if (!HaveLibical(p)) return Failed;
  std::time_t stamp = Now();
  morvel::ReadVisitArguments(p);
  std::vector<std::string> files = NamedEventFiles(p);
  std::vector<ics::ExportRecord> records;
  for (const std::string& file : files) {
    if (uint8_t code = OpenNamedEventFile(p, file); code != Done) return code;
    CollectRecords(p, records);
  }
  WriteBytes(p, StandardOutput, ics::WriteCalendar(records, stamp));
  return Done;
}

uint8_t ImportCommand(Mrvcmd& p) {
  if (!HaveLibical(p)) return Failed;
  int years = DefaultYears;
  if (std::string option = TakeOption(p, YearsOption); !option.empty()) {
    std::optional<long> n = rt::WholeNumber(option.substr(YearsOption.size()));
    if (!n || *n < 1 || *n > MostYears) {
      Complain(p, "MRVCMD: " + std::string(YearsOption) + " takes a number of years from 1 to " +
                      std::to_string(MostYears) + ", not " + option.substr(YearsOption.size()));
      return Failed;
    }
    years = int(*n);
  }
  std::string text;
  if (!ReadStandardInput(p, text)) {
    Complain(p, "The calendar could not be read: nothing was changed.");
    return Failed;
  }
  ics::ReadResult calendar = ics::ReadCalendar(text, {Today(p), years});
  if (!calendar.error.empty()) {
    Complain(p, "The calendar is refused, nothing was changed: " + calendar.error);
    return Failed;
  }

  morvel::ReadVisitArguments(p);
  morvel::StoreState& s = p.store();
  s.EventFile = p.visit().EventFileName;
  bool made = false;
  Plan plan;
  // A missing file is made only when something goes into it, and then read as any other: another
  // copy may have made it meanwhile.
  for (;;) {
    plan = Plan{};
    bool exists = morvel::EventFileExists(p, s.EventFile);
    std::map<RecordKey, int> held;
    uint32_t count = 0;
    if (exists) {
      if (uint8_t code = OpenCommandEventFile(p); code != Done) return code;
      if (!LoadRecords(p, held, count)) {
        Complain(p, "The event file " + s.EventFile.str() + " holds " + std::to_string(count) +
                        " events, more than the table's " + std::to_string(morvel::EventTableSlots) +
                        ": nothing was added.");
        return Failed;
      }
    } else {
      s.FileProtected = 0;
      s.EventPassword.Clear();
      p.dates().DaysNotice = NewFileDaysNotice;
    }
    PlanImport(p, calendar, held, plan);
    if (count + plan.added.size() > size_t(morvel::EventTableSlots)) {
      Complain(p, "The calendar needs " + std::to_string(plan.added.size()) + " new records and " +
                      s.EventFile.str() + " holds " + std::to_string(count) + " of the table's " +
                      std::to_string(morvel::EventTableSlots) + ": nothing was added.");
      return Failed;
    }
    if (plan.added.empty() || exists) break;
    morvel::CreateEventFile(p, morvel::BuildHeader(p));
    made = true;
  }
  if (!plan.added.empty()) {
    AddRecords(p, plan);
    if (uint16_t error = rt::IoResult(p); error != 0) {
      Complain(p, "The event file " + s.EventFile.str() + " could not be written (DOS error " +
                      std::to_string(error) + "): it is as it was.");
      return Failed;
    }
    // Between visits the event file is read-only, as a visit leaves it at its end.
    rt::SetFileAttributes(p, s.EventFile, morvel::ReadOnly);
  }
  Report(p, calendar, plan, made);
  return Done;
}

}  // namespace commands
