#include "commands/ics_calendar.h"

#include <libical/ical.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace ics {

namespace {
constexpr const char* ProductId = "-//MORVEL//MRVCMD//EN";
constexpr const char* KeptTextName = "X-MORVEL-TEXT";
constexpr const char* KeptDateName = "X-MORVEL-DATE";
constexpr const char* UidDomain = "@morvel";
// A series is expanded no further than this many occurrences; more than that could never be
// stored, and the import says how many it needed in any case.
constexpr int MostOccurrences = 100000;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view EmptyValueError = "No value for ";

struct ComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// --- Writing ---

std::string DayText(Day d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", int(d.year), int(d.month), int(d.day));
  return text;
}

// FNV-1a over the date and the text: the same record, the same number.
uint64_t RecordHash(Day d, std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  auto take = [&hash](std::string_view bytes) {
    for (char c : bytes) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
  };
  take(DayText(d));
  take("\n");
  take(text);
  return hash;
}

icalproperty* NamedText(const char* name, const std::string& value) {
  icalproperty* p = icalproperty_new_x(value.c_str());
  icalproperty_set_x_name(p, name);
  return p;
}

icaltimetype StartOf(Day d, std::optional<ClockTime> time) {
  icaltimetype t = icaltime_null_time();
  t.year = d.year;
  t.month = d.month;
  t.day = d.day;
  if (time) {
    t.hour = time->hour;
    t.minute = time->minute;
  } else {
    t.is_date = 1;
  }
  return t;
}

// A kept text goes in quotation marks, which keep the spaces at its ends: libical reads every
// value without them.
std::string Quoted(std::string_view text) {
  return '"' + std::string(text) + '"';
}
std::optional<std::string> Unquoted(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  return std::string(value.substr(1, value.size() - 2));
}

// The text without the spaces at its ends.
std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

// --- Reading: where the text's lines begin and end ---

struct Line {
  int number;
  std::string_view text;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  int number = 1;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({number++, line});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return u;
}

std::string At(int line) {
  return "line " + std::to_string(line) + ": ";
}

// The nesting of BEGIN and END lines, which libical does not check: each END closes the last
// BEGIN, and the file ends with all of them closed. Also the line of every BEGIN:VEVENT, in order.
std::string CheckNesting(const std::vector<Line>& lines, std::vector<int>& eventLines) {
  struct Open {
    std::string name;
    int line;
  };
  std::vector<Open> open;
  bool seenBegin = false;
  for (const Line& l : lines) {
    std::string upper = Upper(l.text);
    bool begin = upper.rfind("BEGIN:", 0) == 0;
    bool end = upper.rfind("END:", 0) == 0;
    if (!seenBegin && !begin && !l.text.empty()) {
      return At(l.number) + "this is not an iCalendar file: it does not start with BEGIN:VCALENDAR";
    }
    if (begin) {
      seenBegin = true;
      open.push_back({upper.substr(6), l.number});
      if (open.back().name == "VEVENT") eventLines.push_back(l.number);
    } else if (end) {
      std::string name = upper.substr(4);
      if (open.empty()) return At(l.number) + "END:" + name + " closes nothing that began";
      if (open.back().name != name) {
        return At(l.number) + "END:" + name + " does not close BEGIN:" + open.back().name + " of line " +
               std::to_string(open.back().line);
      }
      open.pop_back();
    }
  }
  if (!seenBegin) return "the file holds no calendar (no BEGIN:VCALENDAR)";
  if (!open.empty()) {
    return At(open.back().line) + "BEGIN:" + open.back().name + " is never closed: the file ends first";
  }
  return {};
}

// libical marks what it could not read with X-LIC-ERROR properties and drops the property; the
// first of them refuses the calendar, at the line that holds the text it names where one does.
std::string FirstParseError(icalcomponent* c, const std::vector<Line>& lines) {
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
    std::string message = icalproperty_get_xlicerror(p) ? icalproperty_get_xlicerror(p) : "unreadable line";
    // An empty value ("SUMMARY:" of an event without a title) is dropped with nothing lost.
    if (message.rfind(EmptyValueError, 0) == 0) continue;
    size_t colon = message.rfind(": ");
    std::string culprit = colon == std::string::npos ? std::string() : message.substr(colon + 2);
    for (const Line& l : lines) {
      if (!culprit.empty() && l.text.find(culprit) != std::string_view::npos) {
        return At(l.number) + "libical: " + message;
      }
    }
    return "libical: " + message;
  }
  for (icalcomponent* inner = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); inner;
       inner = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
    std::string error = FirstParseError(inner, lines);
    if (!error.empty()) return error;
  }
  return {};
}

// --- Reading: times ---

Day DayOf(const icaltimetype& t) {
  return {t.year, t.month, t.day};
}

Day PreviousDay(Day d) {
  icaltimetype t = StartOf(d, std::nullopt);
  icaltime_adjust(&t, -1, 0, 0, 0);
  return DayOf(t);
}

// The zones of one calendar: its VTIMEZONEs by TZID, else the system's zone of that name.
class Zones {
 public:
  explicit Zones(icalcomponent* calendar) : calendar_(calendar) {}
  // The zone of a time property; null for a floating or UTC time or a date. False: a TZID that
  // names no zone.
  bool Find(icalproperty* p, icaltimezone*& zone, std::string& tzid) const {
    zone = nullptr;
    icalparameter* param = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    if (!param || !icalparameter_get_tzid(param)) return true;
    tzid = icalparameter_get_tzid(param);
    if (calendar_) zone = icalcomponent_get_timezone(calendar_, tzid.c_str());
    if (!zone) zone = icaltimezone_get_builtin_timezone(tzid.c_str());
    if (!zone) zone = icaltimezone_get_builtin_timezone_from_tzid(tzid.c_str());
    return zone != nullptr;
  }

 private:
  icalcomponent* calendar_;
};

// A time in the machine's local time zone: a date stays that day, a floating time its own
// clock time; a UTC or zoned time goes through the system clock's conversion, which honours TZ.
LocalStart ToLocal(icaltimetype t, icaltimezone* zone) {
  if (t.is_date) return {DayOf(t), std::nullopt};
  if (!zone && !icaltime_is_utc(t)) return {DayOf(t), ClockTime{t.hour, t.minute}};
  std::time_t instant = icaltime_as_timet_with_zone(t, zone ? zone : icaltimezone_get_utc_timezone());
  std::tm local{};
  localtime_r(&instant, &local);
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, ClockTime{local.tm_hour, local.tm_min}};
}

// --- Reading: which generator a rule stands for ---

bool Empty(const short* list) {
  return list[0] == ICAL_RECURRENCE_ARRAY_MAX;
}
bool JustThis(const short* list, int value) {
  return list[0] == value && list[1] == ICAL_RECURRENCE_ARRAY_MAX;
}
bool EmptyOrJust(const short* list, int value) {
  return Empty(list) || JustThis(list, value);
}

int WeekdayOf(Day d) {  // 0 = Sunday
  return icaltime_day_of_week(StartOf(d, std::nullopt)) - 1;
}

std::optional<Generator> GeneratorFor(const icalrecurrencetype& r, Day first) {
  if (r.rscale && std::strcmp(r.rscale, "GREGORIAN") != 0) return std::nullopt;
  if (!Empty(r.by_second) || !Empty(r.by_minute) || !Empty(r.by_hour) || !Empty(r.by_year_day) ||
      !Empty(r.by_week_no) || !Empty(r.by_set_pos)) {
    return std::nullopt;
  }
  int weekday = WeekdayOf(first);
  int interval = r.interval < 1 ? 1 : r.interval;
  switch (r.freq) {
    case ICAL_YEARLY_RECURRENCE:
      if (interval == 1 && Empty(r.by_day) && EmptyOrJust(r.by_month, first.month) &&
          EmptyOrJust(r.by_month_day, first.day)) {
        return Generator::Yearly;
      }
      return std::nullopt;
    case ICAL_MONTHLY_RECURRENCE:
      if (interval != 1 || !Empty(r.by_month)) return std::nullopt;
      if (Empty(r.by_day) && EmptyOrJust(r.by_month_day, first.day)) return Generator::Monthly;
      if (Empty(r.by_month_day) && !Empty(r.by_day) && r.by_day[1] == ICAL_RECURRENCE_ARRAY_MAX) {
        int position = icalrecurrencetype_day_position(r.by_day[0]);
        int day = int(icalrecurrencetype_day_day_of_week(r.by_day[0])) - 1;
        if (day == weekday && position == (first.day - 1) / 7 + 1) return Generator::SameWeekday;
      }
      return std::nullopt;
    case ICAL_WEEKLY_RECURRENCE: {
      if (interval > 2 || !Empty(r.by_month) || !Empty(r.by_month_day)) return std::nullopt;
      bool sameDay = Empty(r.by_day) || (r.by_day[1] == ICAL_RECURRENCE_ARRAY_MAX &&
                                         icalrecurrencetype_day_position(r.by_day[0]) == 0 &&
                                         int(icalrecurrencetype_day_day_of_week(r.by_day[0])) - 1 == weekday);
      if (!sameDay) return std::nullopt;
      return interval == 1 ? Generator::Weekly : Generator::Biweekly;
    }
    default: return std::nullopt;
  }
}

// --- Reading: one event ---

struct EventSource {
  icalcomponent* event;
  icalcomponent* calendar;  // the VCALENDAR that holds it; null for a bare VEVENT
  int line;
};

std::string Summary(icalcomponent* event) {
  const char* s = icalcomponent_get_summary(event);
  return s ? s : "";
}

std::optional<std::string> NamedValue(icalcomponent* event, const char* name) {
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
    const char* x = icalproperty_get_x_name(p);
    if (x && std::strcmp(x, name) == 0 && icalproperty_get_x(p)) return std::string(icalproperty_get_x(p));
  }
  return std::nullopt;
}

// A time property in local time; its error when its TZID names no zone.
std::string LocalTimeOf(icalproperty* p, icaltimetype t, const Zones& zones, int line, LocalStart& out,
                        icaltimezone** zoneOut = nullptr) {
  icaltimezone* zone = nullptr;
  std::string tzid;
  if (!zones.Find(p, zone, tzid)) {
    return At(line) + "the time zone \"" + tzid + "\" is defined neither in the calendar nor on this system";
  }
  if (zoneOut) *zoneOut = zone;
  out = ToLocal(t, zone);
  return {};
}

struct Override {
  std::string uid;
  LocalStart at;
};

class EventReader {
 public:
  EventReader(const ReadSettings& settings, const std::vector<Override>& overrides)
      : settings_(settings), overrides_(overrides) {}

  // The event; an error when it cannot be stored.
  std::string Read(const EventSource& source, CalendarEvent& e) {
    icalcomponent* ev = source.event;
    Zones zones(source.calendar);
    e.line = source.line;
    e.summary = Summary(ev);
    icalproperty* start = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!start) return At(e.line) + "the event has no start (DTSTART)";
    icaltimetype dtstart = icalproperty_get_dtstart(start);
    if (icaltime_is_null_time(dtstart)) return At(e.line) + "the event's start (DTSTART) is not a date";
    LocalStart first;
    icaltimezone* zone = nullptr;
    if (std::string error = LocalTimeOf(start, dtstart, zones, e.line, first, &zone); !error.empty()) {
      return error;
    }
    e.first = first.day;
    e.time = first.time;
    KeepExportedForms(ev, e);

    // What the calendar takes out of the series: EXDATEs, and the occurrences that an event of
    // the same UID with a RECURRENCE-ID stands in for.
    std::vector<LocalStart> out;
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
      LocalStart at;
      if (std::string error = LocalTimeOf(p, icalproperty_get_exdate(p), zones, e.line, at); !error.empty()) {
        return error;
      }
      out.push_back(at);
    }
    const char* uid = icalcomponent_get_uid(ev);
    bool isOverride = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    if (uid && !isOverride) {
      for (const Override& o : overrides_) {
        if (o.uid == uid) out.push_back(o.at);
      }
    }

    icalproperty* rule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
    std::vector<LocalStart> starts;
    if (rule) {
      icalrecurrencetype r = icalproperty_get_rrule(rule);
      bool openEnded = r.count == 0 && icaltime_is_null_time(r.until);
      if (openEnded) {
        e.openEnded = true;
        e.from = settings_.today;
        e.before = {settings_.today.year + settings_.years, settings_.today.month, settings_.today.day};
      }
      std::optional<Generator> generator =
          zone || icaltime_is_utc(dtstart) ? std::nullopt : GeneratorFor(r, e.first);
      bool rdates = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY) != nullptr;
      if (generator && !rdates) {
        e.generator = generator;
        if (r.count > 0) e.count = r.count;
        if (!icaltime_is_null_time(r.until)) e.lastDay = LastDay(r.until, e.time);
        // Every occurrence is at the start's time of day: what is taken out at another is none.
        for (const LocalStart& o : out) {
          if (TakesOut(o, {o.day, first.time})) e.excluded.push_back(o.day);
        }
        return {};
      }
      Expand(r, dtstart, zone, e, starts);
    } else {
      starts.push_back(first);
    }
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
      icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
      icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
      LocalStart at;
      if (std::string error = LocalTimeOf(p, t, zones, e.line, at); !error.empty()) return error;
      starts.push_back(at);
    }
    for (const LocalStart& s : starts) {
      bool takenOut = false;
      for (const LocalStart& o : out) takenOut = takenOut || TakesOut(o, s);
      if (takenOut) continue;
      if (e.openEnded && (s.day < e.from || !(s.day < e.before))) continue;
      e.dates.push_back(s.day);
    }
    return {};
  }

 private:
  // The forms an export kept, where they still agree with the start and SUMMARY: another
  // program may have changed the event and kept the property.
  static void KeepExportedForms(icalcomponent* ev, CalendarEvent& e) {
    std::optional<std::string> quoted = NamedValue(ev, KeptTextName);
    if (std::optional<std::string> text = quoted ? Unquoted(*quoted) : std::nullopt) {
      std::optional<TimeAtStart> t = ReadTimeAtStart(*text);
      bool sameTime = t ? e.time && t->time == *e.time : !e.time;
      std::string_view rest = std::string_view(*text).substr(t ? t->rest : 0);
      if (sameTime && Trimmed(rest) == e.summary) e.keptText = *text;
    }
    if (auto date = NamedValue(ev, KeptDateName)) e.keptDateLine = *date;
  }

  // UNTIL as the last day an occurrence may fall on: an occurrence later in the day than UNTIL's
  // time falls on the day before.
  static Day LastDay(icaltimetype until, std::optional<ClockTime> time) {
    LocalStart last = ToLocal(until, nullptr);
    if (time && last.time && *time > *last.time) return PreviousDay(last.day);
    return last.day;
  }

  // libical's iterator over the rule, each occurrence in local time: an open-ended series up to
  // the end of its window, any other to its end.
  void Expand(const icalrecurrencetype& r, icaltimetype dtstart, icaltimezone* zone, const CalendarEvent& e,
              std::vector<LocalStart>& starts) {
    icalrecur_iterator* it = icalrecur_iterator_new(r, dtstart);
    if (!it) return;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(it)) {
      t.zone = dtstart.zone;
      LocalStart s = ToLocal(t, zone);
      if (e.openEnded && !(s.day < e.before)) break;
      starts.push_back(s);
      if (int(starts.size()) >= MostOccurrences) break;
    }
    icalrecur_iterator_free(it);
  }

  const ReadSettings& settings_;
  const std::vector<Override>& overrides_;
};

void CollectEvents(icalcomponent* c, icalcomponent* calendar, std::vector<EventSource>& events, int& others) {
  icalcomponent_kind kind = icalcomponent_isa(c);
  if (kind == ICAL_VEVENT_COMPONENT) {
    events.push_back({c, calendar, 0});
    return;
  }
  if (kind == ICAL_VTODO_COMPONENT || kind == ICAL_VJOURNAL_COMPONENT) {
    ++others;
    return;
  }
  if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_XROOT_COMPONENT) return;
  icalcomponent* holder = kind == ICAL_VCALENDAR_COMPONENT ? c : calendar;
  for (icalcomponent* inner = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); inner;
       inner = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
    CollectEvents(inner, holder, events, others);
  }
}
}  // namespace

// --- Writing ---

std::string RecordTextOf(std::optional<ClockTime> time, std::string_view summary) {
  if (!time) return std::string(summary);
  if (summary.empty()) return TimeText(*time);
  return TimeText(*time) + " " + std::string(summary);
}

std::string WriteCalendar(std::span<const ExportRecord> records, std::time_t stamp) {
  Component calendar(icalcomponent_new_vcalendar());
  icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(ProductId));
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  icaltimetype stampTime = icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());
  std::map<std::pair<std::string, uint64_t>, int> seen;  // identical records so far
  for (const ExportRecord& r : records) {
    uint64_t hash = RecordHash(r.date, r.text);
    int place = ++seen[{DayText(r.date), hash}];
    char uid[80];
    std::snprintf(uid, sizeof uid, "%s-%016llx-%d%s", DayText(r.date).c_str(), (unsigned long long)hash,
                  place, UidDomain);

    std::string utf8 = Cp437ToUtf8Text(r.text);
    std::optional<TimeAtStart> time = ReadTimeAtStart(r.text);
    // libical reads a value without the spaces around it: the SUMMARY goes without them.
    std::string summary = Trimmed(time ? Cp437ToUtf8Text(std::string_view(r.text).substr(time->rest)) : utf8);

    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(uid));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stampTime));
    icalproperty* start =
        icalproperty_new_dtstart(StartOf(r.date, time ? std::optional(time->time) : std::nullopt));
    if (!time) icalproperty_add_parameter(start, icalparameter_new_value(ICAL_VALUE_DATE));
    icalcomponent_add_property(event, start);
    // libical reads back no empty SUMMARY: an event of a time alone has none.
    if (!summary.empty()) icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
    // The text as it was, where reading the event back would write it otherwise ("9:30 PM" as
    // "21:30", a space at its end), and the date line likewise.
    if (RecordTextOf(time ? std::optional(time->time) : std::nullopt, summary) != utf8) {
      icalcomponent_add_property(event, NamedText(KeptTextName, Quoted(utf8)));
    }
    if (r.keptDateLine) icalcomponent_add_property(event, NamedText(KeptDateName, *r.keptDateLine));
    icalcomponent_add_component(calendar.get(), event);
  }
  char* text = icalcomponent_as_ical_string_r(calendar.get());
  std::string out = text ? text : "";
  icalmemory_free_buffer(text);
  return out;
}

// --- Reading ---

bool TakesOut(const LocalStart& a, const LocalStart& b) {
  return a.day == b.day && (!a.time || !b.time || *a.time == *b.time);
}

ReadResult ReadCalendar(std::string_view text, const ReadSettings& settings) {
  ReadResult result;
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) text.remove_prefix(ByteOrderMark.size());
  std::vector<Line> lines = SplitLines(text);
  std::vector<int> eventLines;
  result.error = CheckNesting(lines, eventLines);
  if (!result.error.empty()) return result;

  icalerror_set_errors_are_fatal(0);
  std::string whole(text);
  Component root(icalparser_parse_string(whole.c_str()));
  if (!root) {
    result.error = "libical could not read the calendar";
    if (icalerrno != ICAL_NO_ERROR) result.error += std::string(": ") + icalerror_strerror(icalerrno);
    return result;
  }
  result.error = FirstParseError(root.get(), lines);
  if (!result.error.empty()) return result;

  std::vector<EventSource> sources;
  int others = 0;
  CollectEvents(root.get(), nullptr, sources, others);
  for (size_t i = 0; i < sources.size() && i < eventLines.size(); ++i) sources[i].line = eventLines[i];
  if (others > 0) {
    result.notes.push_back(std::to_string(others) +
                           " to-do or journal entries left out: they are not events");
  }

  // The occurrences that events of their own stand in for (RECURRENCE-ID), by UID.
  std::vector<Override> overrides;
  for (const EventSource& s : sources) {
    icalproperty* id = icalcomponent_get_first_property(s.event, ICAL_RECURRENCEID_PROPERTY);
    const char* uid = icalcomponent_get_uid(s.event);
    if (!id || !uid) continue;
    LocalStart at;
    if (std::string error = LocalTimeOf(id, icalproperty_get_recurrenceid(id), Zones(s.calendar), s.line, at);
        !error.empty()) {
      result.error = error;
      return result;
    }
    overrides.push_back({uid, at});
  }

  EventReader reader(settings, overrides);
  int cancelled = 0;
  for (const EventSource& s : sources) {
    if (icalcomponent_get_status(s.event) == ICAL_STATUS_CANCELLED) {
      ++cancelled;
      continue;
    }
    CalendarEvent e;
    result.error = reader.Read(s, e);
    if (!result.error.empty()) return result;
    result.events.push_back(std::move(e));
  }
  if (cancelled > 0) result.notes.push_back(std::to_string(cancelled) + " cancelled events left out");
  return result;
}

}  // namespace ics
