#include "dates/calendar_window.h"

#include <iterator>
#include <string>

#include "datasegment/morvel.h"
#include "dates/calendar.h"
#include "dates/dates.h"
#include "platform/bios/scan_codes.h"
#include "platform/runtime/console.h"
#include "screenkit/key_input.h"
#include "video/screen.h"
#include "video/windows.h"

namespace morvel {

namespace {
// The box, in absolute screen positions.
constexpr int BoxLeft = 50;
constexpr int BoxTop = 5;
constexpr int BoxRight = 79;
constexpr int BoxBottom = 22;
constexpr int InnerWidth = BoxRight - BoxLeft - 1;

constexpr int TitleRow = 6;
constexpr int TitleColumn = 57;
constexpr int TitleWidth = 16;
constexpr int HeaderRow = 8;
constexpr int HeaderColumn = 52;
constexpr std::string_view Header = "S   M   T   W   T   F   S";
constexpr int GridTop = 10;
constexpr int GridRows = 6;
constexpr int GridLeft = 52;  // the Sunday column; each weekday four columns further
constexpr int GridRight = 78;
constexpr int WeekdayWidth = 4;
constexpr int DaysInWeek = 7;
constexpr int Sunday = 0;
constexpr int Saturday = 6;
constexpr int KeyLinesRow = 17;
constexpr int KeyLinesColumn = 56;
// The first character of each is a code page 437 arrow: 18h up, 19h down, 1Bh left, 1Ah right.
constexpr std::string_view KeyLines[] = {"\x18 Previous Month", "\x19 Next Month", "\x1B Previous Year",
                                         "\x1A Next Year", "ESC to exit..."};
constexpr int CursorColumn = 70;  // just behind "ESC to exit..."
constexpr int CursorRow = 21;

// The frame, row by row: the rules across the box; every other row has only its two sides.
struct FrameRule {
  int row;
  char left, fill, right;
};
constexpr FrameRule Rules[] = {
    {5, '\xDA', '\xC4', '\xBF'},  {7, '\xC3', '\xC4', '\xB4'},  {9, '\xC3', '\xC4', '\xB4'},
    {16, '\xC6', '\xCD', '\xB5'}, {22, '\xC0', '\xC4', '\xD9'},
};
constexpr char Side = '\xB3';

constexpr uint8_t Blink = 0x80;

namespace scan = bios::keyboard::scan;

constexpr int MonthsInYear = 12;
constexpr CalendarMonth FirstMonth{1980, 1};
constexpr CalendarMonth LastMonth{2099, 12};

constexpr std::string_view MonthNames[MonthsInYear] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

// Months counted from January of year 0, so that steps and limits are plain differences.
int32_t MonthIndex(CalendarMonth month) {
  return month.year * MonthsInYear + month.month - 1;
}

uint8_t BoxAttr(const ColourSettings& c, uint8_t foreground) {
  return uint8_t((c.CalendarBackground & 0x07) << 4 | (foreground & 0x0F));
}

CalendarDay TodayFromClock(Morvel& m) {
  ClockDate now = ReadClock(m);
  return {now.year, now.month, now.day};
}

void DrawFrame(Morvel& m, uint8_t attr) {
  for (int row = BoxTop; row <= BoxBottom; ++row) {
    char left = Side, right = Side;
    for (const FrameRule& rule : Rules) {
      if (rule.row != row) continue;
      left = rule.left;
      right = rule.right;
      DirectWrite(m, std::string(size_t(InnerWidth), rule.fill), row, BoxLeft + 1, attr);
    }
    DirectWrite(m, std::string(1, left), row, BoxLeft, attr);
    DirectWrite(m, std::string(1, right), row, BoxRight, attr);
  }
}

// What the caller had when the calendar opened, to be given back when it closes.
struct CallerState {
  int windowLeft, windowTop, windowRight, windowBottom;
  uint8_t textAttr;
  CursorPosition cursor;
  char lastKey;
  uint8_t extendedKey;
};
}  // namespace

MonthNameLength MonthNameAndLength(CalendarMonth shown) {
  return {MonthNames[shown.month - 1], calendar::DaysInMonth(shown.month, shown.year)};
}

CalendarMonth StepMonth(CalendarMonth shown, uint8_t scanCode) {
  int32_t index = MonthIndex(shown);
  switch (scanCode) {
    case scan::Up: --index; break;
    case scan::Down: ++index; break;
    case scan::Left: index -= MonthsInYear; break;
    case scan::Right: index += MonthsInYear; break;
    default: return shown;
  }
  if (index < MonthIndex(FirstMonth) || index > MonthIndex(LastMonth)) return shown;
  return {index / MonthsInYear, index % MonthsInYear + 1};
}

void DrawMonth(Morvel& m, CalendarMonth shown, CalendarDay today) {
  const ColourSettings& c = m.colours();
  uint8_t dayAttr = BoxAttr(c, c.CalendarDayColour);
  uint8_t weekendAttr = BoxAttr(c, c.CalendarWeekendColour);
  // The month's name, length and first weekday.
  MonthNameLength facts = MonthNameAndLength(shown);
  int firstWeekday = calendar::WeekdayOfDayNumber(calendar::DayNumber(shown.year, shown.month, 1));
  // The grid cleared.
  for (int row = GridTop; row < GridTop + GridRows; ++row) {
    DirectWrite(m, std::string(size_t(GridRight - GridLeft + 1), ' '), row, GridLeft, dayAttr);
  }
  // Each day in its weekday's column, week by week; cell 0 is the Sunday of the first grid row.
  bool todaysMonth = shown.year == today.year && shown.month == today.month;
  for (int day = 1; day <= facts.length; ++day) {
    int cell = firstWeekday + day - 1;
    int weekday = cell % DaysInWeek;
    // Weekends in their own colour, today blinking.
    uint8_t attr = weekday == Sunday || weekday == Saturday ? weekendAttr : dayAttr;
    if (todaysMonth && day == today.day) attr = uint8_t(dayAttr | Blink);
    DirectWrite(m, IntToText(day), GridTop + cell / DaysInWeek, GridLeft + weekday * WeekdayWidth, attr);
  }
  // The title: the month's name and the year.
  DirectWrite(m, std::string(size_t(TitleWidth), ' '), TitleRow, TitleColumn, dayAttr);
  DirectWrite(m, std::string(facts.name) + " " + IntToText(shown.year), TitleRow, TitleColumn, dayAttr);
  // The cursor behind "ESC to exit...".
  SetCursorPosition(m, CursorColumn, CursorRow);
}

void ShowCalendar(Morvel& m) {
  rt::Console con = m.console();
  KeyInputState& in = m.input();
  const ColourSettings& c = m.colours();
  // What the caller had, to be given back.
  const CallerState caller{con.WindowLeft(), con.WindowTop(),      con.WindowRight(), con.WindowBottom(),
                           con.TextAttr(),   GetCursorPosition(m), in.LastKey,        in.ExtendedKey};
  // The screen under the box; without the memory for it there is no calendar.
  machine::FarPtr saved{};
  if (!SaveScreenArea(m, BoxLeft, BoxTop, BoxRight, BoxBottom, true, saved)) return;
  // The box cleared in the calendar's colours.
  con.Window(BoxLeft, BoxTop, BoxRight, BoxBottom);
  con.TextBackground(c.CalendarBackground);
  con.TextColor(c.CalendarDayColour);
  con.ClrScr();
  // The month shown first is today's.
  CalendarDay today = TodayFromClock(m);
  CalendarMonth shown{today.year, today.month};
  // The frame, and the month in it.
  uint8_t dayAttr = BoxAttr(c, c.CalendarDayColour);
  DrawFrame(m, dayAttr);
  DrawMonth(m, shown, today);
  // The weekday heading and the key lines.
  DirectWrite(m, Header, HeaderRow, HeaderColumn, dayAttr);
  for (int i = 0; i < int(std::size(KeyLines)); ++i) {
    DirectWrite(m, KeyLines[i], KeyLinesRow + i, KeyLinesColumn, dayAttr);
  }
  // Arrows step the month or the year until ESC; other keys are read past.
  for (;;) {
    ReadKeyStroke(m);
    if (!in.ExtendedKey) {
      if (in.LastKey == EscKey) break;
      continue;
    }
    uint8_t key = uint8_t(in.LastKey);
    if (key != scan::Up && key != scan::Down && key != scan::Left && key != scan::Right) continue;
    shown = StepMonth(shown, key);
    DrawMonth(m, shown, today);
  }
  // The screen and the caller's state back. The window goes back before the cursor: setting a
  // window homes the cursor.
  RestoreScreenArea(m, BoxLeft, BoxTop, BoxRight, BoxBottom, true, saved);
  con.Window(caller.windowLeft, caller.windowTop, caller.windowRight, caller.windowBottom);
  con.SetTextAttr(caller.textAttr);
  SetCursorPosition(m, caller.cursor.column, caller.cursor.row);
  in.LastKey = caller.lastKey;
  in.ExtendedKey = caller.extendedKey;
}

}  // namespace morvel
