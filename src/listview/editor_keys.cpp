#include "listview/editor_keys.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "datasegment/morvel.h"
#include "dates/calendar_window.h"
#include "dates/dates.h"
#include "listview/editor_rows.h"
#include "platform/bios/scan_codes.h"
#include "platform/runtime/console.h"
#include "screenkit/key_input.h"

// The editor's keys. The bar's row has zones that match a slot with a 10-character date:
// columns 1-10 the date (digits overtyped, "/" kept at 3 and 6), 11 a space, 12-14 the weekday
// name (recomputed from the date), 15 a space, and from 16 on the text, where characters are
// inserted.

namespace morvel {

namespace {
constexpr char TabKey = 9;
constexpr char FirstPrintable = ' ';

constexpr int DateEnd = 10;
constexpr int FirstSeparator = 3;
constexpr int SecondSeparator = 6;
constexpr int WeekdayColumn = 12;
constexpr int WeekdayLength = 3;
constexpr int TextStart = 16;
constexpr int BackspaceFrom = TextStart + 1;  // never into the space before the text
constexpr int TabStep = 10;
constexpr int LastColumn = 80;
constexpr char Separator = '/';

constexpr std::string_view WeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The extended keys the editor takes, by the scan code of their key words: the keys themselves
// by the keyboard's names, the combinations by the editor's.
namespace scan {
using namespace bios::keyboard::scan;
constexpr uint8_t ShiftTab = Tab;
constexpr uint8_t AltI = I;
constexpr uint8_t AltA = A;
constexpr uint8_t AltD = D;
constexpr uint8_t AltC = C;
}  // namespace scan

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsWeekdayName(std::string_view s) {
  return std::find(std::begin(WeekdayNames), std::end(WeekdayNames), s) != std::end(WeekdayNames);
}

int CursorColumn(Morvel& m) {
  return m.console().WhereX();
}
int CursorRow(Morvel& m) {
  return m.console().WhereY();
}
void CursorTo(Morvel& m, int column) {
  m.console().GotoXY(column, CursorRow(m));
}

// Whether an event is under the bar. A file without events gives the bar the load's empty slot
// (or no slot, after End): there is nothing there to edit, and an edit stored into that slot
// would make a record out of nothing and rewrite the file.
bool BarOnEvent(Morvel& m) {
  int slot = m.editor().BarSlot;
  return slot >= 1 && slot <= LastEventSlot(m);
}

// --- Ordinary keys ---

EditorStep Leave(Morvel&) {
  return EditorStep::Save;
}
EditorStep Nothing(Morvel&) {
  return EditorStep::Continue;
}

EditorStep Tab(Morvel& m) {
  int column = CursorColumn(m);
  int length = m.editor().EditLine.Length();
  CursorTo(m, column < length - TabStep ? column + TabStep : length);
  return EditorStep::Continue;
}

EditorStep Backspace(Morvel& m) {
  EditorState& e = m.editor();
  int column = CursorColumn(m);
  if (column < BackspaceFrom) return EditorStep::Continue;
  --column;
  CursorTo(m, column);
  std::string line = e.EditLine.str();
  rt::Delete(line, column, 1);
  e.EditLine = line;
  StoreEditLine(m);
  DrawPlainLine(m);
  DrawBarLine(m);
  CursorTo(m, column);
  e.Modified = 1;
  return EditorStep::Continue;
}

// A digit over the date: the weekday name follows the new date, valid or not (the bell sounds
// for one that is not, and the weekday is today's). A row without a weekday name keeps its
// whole former text behind the new date and name.
std::string OvertypeDate(Morvel& m, std::string line, int column, char digit) {
  StoreState& s = m.store();
  if (column <= int(line.size())) {
    line[size_t(column - 1)] = column == FirstSeparator || column == SecondSeparator ? Separator : digit;
  }
  s.DateBuffer = rt::Copy(line, 1, DateLength);
  if (IsWeekdayName(rt::Copy(line, WeekdayColumn, WeekdayLength)))
    line = rt::Copy(line, TextStart, EditLineLength);
  NormalizeDate(m);
  WeekdayOfDate(m);
  return s.DateBuffer.str() + " " + m.dates().WeekdayName.str() + " " + line;
}

// Every character that reaches here counts as an edit, also one in columns 11-15, which
// changes nothing.
void TypeCharacter(Morvel& m, char key) {
  EditorState& e = m.editor();
  int column = CursorColumn(m);
  std::string line = e.EditLine.str();
  // From column 16 the character is inserted into the text.
  if (column >= TextStart) rt::Insert(std::string_view(&key, 1), line, column, EditLineLength);
  // Within the date it types over the date, and the weekday name follows the new date.
  if (column <= DateEnd) line = OvertypeDate(m, line, column, key);
  // Columns 11-15 stay as they are.
  e.EditLine = line;
  // The row redrawn and the cursor one on. From column 80 the cursor cannot move on: it stays
  // behind the row's text.
  RewriteBar(m);
  CursorTo(m, column < LastColumn ? column + 1 : e.EditLine.Length() + 1);
  e.Modified = 1;
}

// An action that edits the event under the bar does nothing where there is none.
struct OrdinaryAction {
  char key;
  EditorStep (*action)(Morvel&);
  bool edits = false;
};
constexpr OrdinaryAction OrdinaryKeys[] = {
    {EscKey, Leave},
    {TabKey, Tab},
    {EnterKey, Nothing},
    {BackspaceKey, Backspace, true},
};

// --- Extended keys ---

EditorStep Up(Morvel& m) {
  EditorState& e = m.editor();
  int row = CursorRow(m);
  if (row > 1) {
    DrawPlainLine(m);
    --e.BarSlot;
    m.console().GotoXY(1, row - 1);
    DrawBarLine(m);
  } else if (e.BarSlot > 1) {
    DrawPlainLine(m);
    ScrollEditWindow(m, Scroll::Down);
    --e.BarSlot;
    DrawBarLine(m);
    --e.PageTop;
    --e.PageBottom;
  }
  return EditorStep::Continue;
}

EditorStep Down(Morvel& m) {
  EditorState& e = m.editor();
  if (e.BarSlot >= LastEventSlot(m)) return EditorStep::Continue;
  int row = CursorRow(m);
  if (row < EditRows) {
    DrawPlainLine(m);
    ++e.BarSlot;
    m.console().GotoXY(1, row + 1);
    DrawBarLine(m);
  } else {
    DrawPlainLine(m);
    ++e.BarSlot;
    ScrollEditWindow(m, Scroll::Up);
    DrawBarLine(m);
    ++e.PageTop;
    ++e.PageBottom;
  }
  return EditorStep::Continue;
}

EditorStep PageKey(Morvel& m, uint8_t scanCode) {
  const EditorState& e = m.editor();
  if (auto page = PageKeyTarget(scanCode, e.PageTop, e.PageBottom, e.BarSlot, LastEventSlot(m)))
    ShowPage(m, *page);
  return EditorStep::Continue;
}

EditorStep Left(Morvel& m) {
  CursorTo(m, std::max(CursorColumn(m) - 1, 1));
  return EditorStep::Continue;
}

EditorStep Right(Morvel& m) {
  CursorTo(m, std::min(CursorColumn(m) + 1, LastColumn));
  return EditorStep::Continue;
}

// At column 10 the step lands on column 0, which the console ignores: the cursor stays.
EditorStep ShiftTab(Morvel& m) {
  int column = CursorColumn(m);
  CursorTo(m, column < TabStep ? 1 : column - TabStep);
  return EditorStep::Continue;
}

// Counts as an edit in every column, also before the text, where nothing is deleted.
EditorStep DeleteCharacter(Morvel& m) {
  EditorState& e = m.editor();
  int column = CursorColumn(m);
  if (column >= TextStart) {
    std::string line = e.EditLine.str();
    rt::Delete(line, column, 1);
    e.EditLine = line;
  }
  RewriteBar(m);
  CursorTo(m, column);
  e.Modified = 1;
  return EditorStep::Continue;
}

// The slot emptied: the save skips it.
EditorStep DeleteEvent(Morvel& m) {
  EditorState& e = m.editor();
  if (EventRecord* r = BarRecord(m)) {
    r->date.Clear();
    r->text.Clear();
  }
  e.EditLine = std::string(DateLength, ' ');
  DrawBarLine(m);
  e.Modified = 1;
  return EditorStep::Continue;
}

// One year on, the weekday name recomputed; the new date is not checked (02/29 of a leap year
// becomes a day that does not exist, named with today's weekday).
EditorStep IncrementYear(Morvel& m) {
  EditorState& e = m.editor();
  StoreState& s = m.store();
  EventRecord slot{};
  if (const EventRecord* r = BarRecord(m)) slot = *r;
  long year = rt::ToNumber(rt::Copy(slot.date, 7, 4)) + 1;
  slot.date = rt::Copy(slot.date, 1, 6) + rt::IntToText(int32_t(year));
  s.DateBuffer = slot.date;
  WeekdayOfDate(m);
  e.EditLine = slot.date.str() + " " + slot.text.str();
  slot.text = m.dates().WeekdayName.str() + " " + rt::Copy(e.EditLine, TextStart, EditLineLength);
  e.EditLine = slot.date.str() + " " + slot.text.str();
  if (EventRecord* r = BarRecord(m)) *r = slot;
  DrawBarLine(m);
  e.Modified = 1;
  return EditorStep::Continue;
}

// The calendar gives back the window, the cursor and the screen under its box.
EditorStep Calendar(Morvel& m) {
  ShowCalendar(m);
  return EditorStep::Continue;
}

EditorStep Abandon(Morvel&) {
  return EditorStep::Abandon;
}

struct ExtendedAction {
  uint8_t scanCode;
  EditorStep (*action)(Morvel&);
  bool edits = false;
};
constexpr ExtendedAction ExtendedKeys[] = {
    {scan::Up, Up},
    {scan::Down, Down},
    {scan::PageUp, [](Morvel& m) { return PageKey(m, scan::PageUp); }},
    {scan::PageDown, [](Morvel& m) { return PageKey(m, scan::PageDown); }},
    {scan::Home, [](Morvel& m) { return PageKey(m, scan::Home); }},
    {scan::End, [](Morvel& m) { return PageKey(m, scan::End); }},
    {scan::Left, Left},
    {scan::Right, Right},
    {scan::ShiftTab, ShiftTab},
    {scan::Delete, DeleteCharacter, true},
    {scan::AltD, DeleteEvent, true},
    {scan::AltI, IncrementYear, true},
    {scan::AltC, Calendar},
    {scan::AltA, Abandon},
};
}  // namespace

EditorStep OrdinaryKey(Morvel& m, char key) {
  for (const OrdinaryAction& k : OrdinaryKeys) {
    if (k.key != key) continue;
    return k.edits && !BarOnEvent(m) ? EditorStep::Continue : k.action(m);
  }
  // A control character is no text: a line feed or an end-of-file marker in an event's text
  // would break the event file's lines when it is saved.
  if (uint8_t(key) < uint8_t(FirstPrintable)) return EditorStep::Continue;
  if (CursorColumn(m) <= DateEnd && !IsDigit(key)) return EditorStep::Continue;
  if (!BarOnEvent(m)) return EditorStep::Continue;
  if (!FitsEventText(m, key)) {
    m.console().Bell();
    return EditorStep::Continue;
  }
  TypeCharacter(m, key);
  return EditorStep::Continue;
}

EditorStep ExtendedKey(Morvel& m, uint8_t scanCode) {
  for (const ExtendedAction& k : ExtendedKeys) {
    if (k.scanCode != scanCode) continue;
    return k.edits && !BarOnEvent(m) ? EditorStep::Continue : k.action(m);
  }
  return EditorStep::Continue;
}

std::optional<EditorPage> PageKeyTarget(uint8_t scanCode, int pageTop, int pageBottom, int barSlot,
                                        int eventCount) {
  // The bar goes on the row of the slot it lands on; a page that draws no slot at all (PgDn
  // from a page that PgUp filled past the last event) puts it on row 1.
  auto page = [](int top, int bottom, int bar, int row) {
    return EditorPage{top, bottom, bar, std::clamp(row, 1, EditRows)};
  };
  switch (scanCode) {
    case scan::PageUp: {
      if (barSlot == 1) return std::nullopt;
      int top = std::max(pageTop - EditRows, 1);
      return page(top, top + EditRows - 1, top, 1);
    }
    case scan::PageDown: {
      if (barSlot >= eventCount) return std::nullopt;
      // The old page's last slot heads the new one.
      int top = pageBottom;
      int bottom = std::min(top + EditRows - 1, eventCount);
      return page(top, bottom, bottom, bottom - top + 1);
    }
    case scan::Home:
      if (barSlot == 1) return std::nullopt;
      return page(1, std::min(EditRows, eventCount), 1, 1);
    case scan::End:
      // The page ends one slot short of the last event, which the bar takes on the row below.
      if (barSlot == eventCount) return std::nullopt;
      if (eventCount < EditRows) return page(1, eventCount - 1, eventCount, eventCount);
      return page(eventCount - EditRows + 1, eventCount - 1, eventCount, EditRows);
    default: return std::nullopt;
  }
}

}  // namespace morvel
