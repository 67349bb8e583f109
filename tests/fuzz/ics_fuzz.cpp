// The calendar reader on any text: it refuses or reads, never more; what it reads are dates of
// the calendar and texts a record can hold. And records of any text and date written as a
// calendar read back as the same dates, times and texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/ics_calendar.h"

namespace {

bool IsDay(const ics::Day& d) {
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
}

// Records made of the input: a date from its first bytes, a text of the rest, in pieces.
std::vector<ics::ExportRecord> RecordsOf(const uint8_t* data, size_t size) {
  std::vector<ics::ExportRecord> records;
  for (size_t at = 0; at + 4 <= size && records.size() < 20;) {
    ics::Day d{1990 + data[at] % 100, 1 + data[at + 1] % 12, 1 + data[at + 2] % 28};
    size_t length = std::min<size_t>(data[at + 3] % 66, size - at - 4);
    std::string text(reinterpret_cast<const char*>(data + at + 4), length);
    for (char& c : text) {
      if (c == '\r' || c == '\n' || c == 0) c = ' ';  // no line of the event file holds them
    }
    records.push_back({d, text, std::nullopt});
    at += 4 + length;
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ics::ReadResult read = ics::ReadCalendar(text, {{2027, 1, 3}, 1});
  if (!read.error.empty() && !read.events.empty()) std::abort();
  for (const ics::CalendarEvent& e : read.events) {
    for (const ics::Day& d : e.dates) {
      if (!IsDay(d)) std::abort();
    }
    ics::RecordText t = ics::Utf8ToRecordText(e.summary, true, 65);
    for (char c : t.bytes) {
      if (uint8_t(c) < 0x20 || uint8_t(c) >= 0x7F) std::abort();
    }
  }

  // The way back: every record an event on its date, its text again (the time in front, where
  // the record had one, as the event's start).
  std::vector<ics::ExportRecord> records = RecordsOf(data, size);
  ics::ReadResult back = ics::ReadCalendar(ics::WriteCalendar(records, 0), {{2027, 1, 3}, 1});
  if (!back.error.empty() || back.events.size() != records.size()) std::abort();
  for (size_t i = 0; i < records.size(); ++i) {
    const ics::CalendarEvent& e = back.events[i];
    if (e.dates != std::vector<ics::Day>{records[i].date}) std::abort();
    std::string again = e.keptText ? *e.keptText : ics::RecordTextOf(e.time, e.summary);
    ics::RecordText t = ics::Utf8ToRecordText(again, false, 65);
    if (t.bytes != records[i].text) std::abort();
  }
  return 0;
}
