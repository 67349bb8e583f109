#include "mainscreen/flush_menu.h"

#include <cstdint>
#include <optional>
#include <string>

#include "datasegment/morvel.h"
#include "dates/dates.h"
#include "mainscreen/opening.h"
#include "platform/runtime/console.h"
#include "screenkit/dialog_window.h"
#include "screenkit/key_input.h"
#include "screenkit/screen_layout.h"
#include "store/archive.h"
#include "store/event_file.h"
#include "store/event_table.h"

namespace morvel {

namespace {

// The menu: framed at columns 34-78, rows 4-16; its text in columns 36-76, rows 5-14. Options
// 1, 4, 5 and 6 go on in that text window.
constexpr int MenuLeft = 34, MenuTop = 4, MenuRight = 78, MenuBottom = 16;
constexpr int MenuTextLeft = 36, MenuTextTop = 5, MenuTextRight = 76, MenuTextBottom = 14;
struct MenuLine {
  int row;
  std::string_view text;
};
constexpr MenuLine MenuLines[] = {
    {1, "Event Flush...& MORE"},
    {3, "[1] Flush events prior to a date"},
    {4, "[2] Flush events individually, by event"},
    {5, "[3] Flush events by date"},
    {6, "[4] Flush ALL events"},
    {7, "[5] Change default NUMBER OF DAYS NOTICE"},
    {8, "[6] Use different event file"},
    {9, "ESC to exit...."},
};
constexpr int ChoiceRow = 10;
constexpr std::string_view ChoicePrompt = "What will it be....?";
// What the menu leaves for the listing after ESC: rows 2-23, the full width.
constexpr int ClearTop = 2, ClearBottom = 23;

// Option 2's window: single frame at columns 6-68, rows 7-14; the event in columns 8-64,
// rows 10-13.
constexpr int EventLeft = 6, EventTop = 7, EventRight = 68, EventBottom = 14;
constexpr int EventTextLeft = 8, EventTextTop = 10, EventTextRight = 64, EventTextBottom = 13;
// Option 3's window: double frame at columns 7-65, rows 7-12; its text in columns 9-63, rows 8-11.
constexpr int DateLeft = 7, DateTop = 7, DateRight = 65, DateBottom = 12;
constexpr int DateTextLeft = 9, DateTextTop = 8, DateTextRight = 63, DateTextBottom = 11;

constexpr std::string_view PriorToPrompt = "Prior to what date...? ";
constexpr std::string_view InvalidDate = "Invalid Date. Press any key...";
constexpr std::string_view PressAOrF = "Press \"a\" to ARCHIVE and FLUSH, \"f\" to just FLUSH,";
constexpr std::string_view PressEOrOther = "\"e\" to EXIT, any other key to SAVE and continue...";
constexpr std::string_view DatePromptMonthFirst = "Enter the date....(mm/dd/yyyy) ";
constexpr std::string_view DatePromptDayFirst = "Enter the date....(dd/mm/yyyy) ";
constexpr std::string_view AreYouSure = "....are you sure...? ";
constexpr std::string_view NeverMind = "....never mind !....";
constexpr std::string_view NewDaysNoticePrompt = "Enter new default number of days notice: ";
constexpr std::string_view FileNamePrompt = "Enter name of event file to use: ";
constexpr std::string_view UpdatingNotice = "....end. Updating event file.";
constexpr uint32_t PauseMs = 1000;

// The keys of the one-by-one walks, taken in upper case.
constexpr char ArchiveKey = 'A';
constexpr char FlushKeyLetter = 'F';
constexpr char ExitKey = 'E';
constexpr char Yes = 'Y';

// The positions of a date's two separators.
constexpr int FirstSeparator = 3, SecondSeparator = 6;

bool Cancelled(Morvel& m) {
  return m.input().LastKey == EscKey || m.input().InputText.Empty();
}

// The date in DateBuffer completed and checked; an invalid one is told and waits for a key.
bool ValidDateTyped(Morvel& m) {
  NormalizeDate(m);
  if (!m.dates().DateInvalid) return true;
  rt::Console con = m.console();
  con.ClrScr();
  con.Write(InvalidDate);
  ReadKeyStroke(m);
  m.input().LastKey = 0;
  return false;
}

// One key of a walk in upper case; an extended key is none of the letters.
char WalkKey(Morvel& m) {
  ReadKeyStroke(m);
  if (m.input().ExtendedKey) return 0;
  return rt::UpCase(std::string(1, m.input().LastKey))[0];
}

// The slot's date, one space and its text as the user reads it.
std::string ShownEvent(Morvel& m, const EventRecord& slot) {
  StoreState& s = m.store();
  s.TextBuffer = slot.text;
  if (s.FileProtected) UnscrambleText(m);
  return slot.date.str() + " " + s.TextBuffer.str();
}

void EmptySlot(EventRecord& slot) {
  slot.date.Clear();
  slot.text.Clear();
}

// The slot, as stored, appended to the archive; then it is flushed.
void ArchiveSlot(Morvel& m, EventRecord& slot) {
  m.store().DateBuffer = slot.date;
  m.store().TextBuffer = slot.text;
  ArchiveEvent(m);
  EmptySlot(slot);
}

// A date with its separators as spaces, so that any separator matches any other.
std::string WithoutSeparators(std::string_view date) {
  std::string text(date);
  if (text.size() >= FirstSeparator) text[FirstSeparator - 1] = ' ';
  if (text.size() >= SecondSeparator) text[SecondSeparator - 1] = ' ';
  return text;
}

// The event file opened, its header parsed.
void OpenWithHeader(Morvel& m) {
  OpenEventFile(m, rt::Tested);
  ParseHeader(m);
}

AfterCommand FlushBeforeDateOption(Morvel& m) {
  StoreState& s = m.store();
  VisitState& v = m.visit();
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  // The cut-off date.
  con.GotoXY(1, 3);
  con.Write(PriorToPrompt);
  LineInput(m);
  if (Cancelled(m)) return AfterCommand::ListAgain;
  // The table emptied for the records that stay; an invalid date ends the option.
  v.SearchText = m.input().InputText;
  ClearTable(m);
  s.DateBuffer = rt::Copy(v.SearchText, 1, DateLength);
  if (!ValidDateTyped(m)) return AfterCommand::ListAgain;
  // The completed date is the cut-off.
  v.SearchText = s.DateBuffer;
  // Whether the flushed events are archived.
  AskArchive(m, FlushBeforeDate);
  // The events before the cut-off flushed, the file rewritten from the table; the list window
  // cleared in the list's colours.
  FlushPriorToCutOff(m);
  SaveTable(m);
  con.TextColor(c.ListTextColour);
  con.TextBackground(c.ScreenBackground);
  m.input().ExtendedKey = 0;
  con.ClrScr();
  return AfterCommand::ListAgain;
}

AfterCommand FlushEachEventOption(Morvel& m) {
  StoreState& s = m.store();
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  // The table emptied; rows 2-23 cleared, the today field alone on row 2.
  ClearTable(m);
  con.Window(1, ClearTop, ScreenWidth, ClearBottom);
  con.TextBackground(c.ScreenBackground);
  con.ClrScr();
  TodayLine(m);
  // The window and its key legend.
  DialogWindow(m, EventLeft, EventTop, EventRight, EventBottom, SingleFrame, c.LegendBackground,
               c.LegendTextColour);
  con.GotoXY(2, 2);
  con.Write(PressAOrF);
  con.GotoXY(2, 3);
  con.Write(PressEOrOther);
  con.Window(EventTextLeft, EventTextTop, EventTextRight, EventTextBottom);
  // The whole file into the table, as stored.
  OpenWithHeader(m);
  LoadTableStored(m);
  // Each event shown, and flushed, archived or kept by its key. A slot with an empty date is no
  // event (the empty record of a file without events).
  for (int i = 1; i < s.NextSlot && i <= EventTableSlots; ++i) {
    EventRecord& slot = s.Slot(i);
    if (slot.date.Empty()) continue;
    con.ClrScr();
    con.GotoXY(1, 2);
    con.Write(ShownEvent(m, slot));
    char key = WalkKey(m);
    if (key == ExitKey) break;  // this and every later event stay
    if (key == FlushKeyLetter) EmptySlot(slot);
    if (key == ArchiveKey) ArchiveSlot(m, slot);
  }
  // The file rewritten from the table.
  m.input().ExtendedKey = 0;
  EndUpdateNotice(m);
  SaveTable(m);
  return AfterCommand::ListAgain;
}

AfterCommand FlushByDateOption(Morvel& m) {
  StoreState& s = m.store();
  VisitState& v = m.visit();
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  // The date.
  DialogWindow(m, DateLeft, DateTop, DateRight, DateBottom, DoubleFrame, c.BarBackground, c.LegendTextColour);
  con.Window(DateTextLeft, DateTextTop, DateTextRight, DateTextBottom);
  con.Write(m.dates().dateOrder == DateOrder::MonthFirst ? DatePromptMonthFirst : DatePromptDayFirst);
  LineInput(m);
  if (Cancelled(m)) return AfterCommand::ListAgain;
  // An invalid date ends the option.
  v.SearchText = m.input().InputText;
  s.DateBuffer = rt::Copy(v.SearchText, 1, DateLength);
  if (!ValidDateTyped(m)) return AfterCommand::ListAgain;
  // The completed date is the one searched for.
  v.SearchText = s.DateBuffer;
  // The whole file into the table, as stored.
  OpenWithHeader(m);
  LoadTableStored(m);
  // The key legend.
  con.GotoXY(1, 3);
  con.Write(PressAOrF);
  con.GotoXY(1, 4);
  con.Write(PressEOrOther);
  // Any separator matches any other.
  v.SearchText = WithoutSeparators(v.SearchText);
  // Each event of the date shown, and flushed, archived or kept by its key.
  for (int i = 1; i < s.NextSlot && i <= EventTableSlots; ++i) {
    EventRecord& slot = s.Slot(i);
    if (WithoutSeparators(slot.date) != v.SearchText.view()) continue;
    con.GotoXY(1, 2);
    con.ClrEol();
    con.GotoXY(1, 1);
    con.ClrEol();
    con.Write(ShownEvent(m, slot));
    char key = WalkKey(m);
    if (key == FlushKeyLetter) EmptySlot(slot);
    if (key == ArchiveKey) ArchiveSlot(m, slot);
    if (key == ExitKey) {
      m.input().LastKey = 0;
      break;
    }
  }
  // The file rewritten from the table.
  m.input().ExtendedKey = 0;
  EndUpdateNotice(m);
  SaveTable(m);
  return AfterCommand::ListAgain;
}

AfterCommand FlushAllOption(Morvel& m) {
  StoreState& s = m.store();
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  // The question, beside the today field.
  con.ClrScr();
  TodayLine(m);
  con.GotoXY(1, 1);
  con.Write(AreYouSure);
  LineInput(m);
  if (m.input().LastKey == EscKey) return AfterCommand::ListAgain;
  // Anything but a word beginning with Y changes nothing.
  if (rt::UpCase(rt::Copy(m.input().InputText, 1, 1)) != std::string(1, Yes)) {
    con.ClrScr();
    con.Write(NeverMind);
    con.Delay(PauseMs);
    con.TextColor(c.ListTextColour);
    con.TextBackground(c.ScreenBackground);
    con.ClrScr();
    return AfterCommand::ListAgain;
  }
  // Whether the events are archived.
  con.ClrScr();
  AskArchive(m, FlushAll);
  con.Delay(PauseMs);
  // Archived, every record as stored.
  if (m.archive().ArchiveRequested) {
    OpenWithHeader(m);
    while (!EventFileEnded(m, rt::Tested)) {
      ReadEvent(m, rt::Tested);
      ArchiveEvent(m);
    }
  }
  // The file keeps its header line alone. The header keeps DaysNotice as it stands: the
  // file's own after the archive walk, the last listing's otherwise. Written as every save is,
  // beside the old file, so that a stop half-way never leaves an empty file without a header.
  ClearTable(m);
  s.NextSlot = 1;
  SaveTable(m);
  return AfterCommand::ListAgain;
}

AfterCommand NewDaysNoticeOption(Morvel& m) {
  rt::Console con = m.console();
  // The new number asked, the file's header read.
  con.ClrScr();
  con.Write(NewDaysNoticePrompt);
  OpenWithHeader(m);
  LineInput(m);
  if (m.input().LastKey == EscKey) return AfterCommand::ListAgain;
  // The header keeps a 16-bit number: anything else is no days notice.
  std::optional<long> days = rt::WholeNumber(m.input().InputText);
  if (!days || *days < INT16_MIN || *days > INT16_MAX) return AfterCommand::ListAgain;
  // The number for the visit and for the file's header; the records kept as they stand.
  m.dates().DaysNotice = int16_t(*days);
  m.visit().DefaultDaysNotice = int16_t(*days);
  LoadTableStored(m);
  SaveTable(m);
  return AfterCommand::ListAgain;
}

AfterCommand OtherFileOption(Morvel& m) {
  rt::Console con = m.console();
  // The file's name.
  con.ClrScr();
  con.WriteLn(FileNamePrompt);
  LineInput(m, LongestAnswer);  // a file name longer than the field scrolls in it
  if (Cancelled(m)) return AfterCommand::ListAgain;
  // The visit goes on with that file, from its password prompt.
  return SwitchEventFile(m, m.input().InputText);
}
}  // namespace

void FlushPriorToCutOff(Morvel& m) {
  StoreState& s = m.store();
  // The file from its first record; the table filled from slot 1.
  OpenWithHeader(m);
  s.NextSlot = 1;
  // Events of the cut-off date itself stay. Once the table is full, the record that did
  // not fit and all after it are kept as they stand (SaveTable carries them over), so no
  // record is both archived and kept.
  int32_t cutOff = FlushKey(m.visit().SearchText, m.dates().dateOrder);
  while (!EventFileEnded(m, rt::Tested) && !s.tableOverflow) {
    ReadEvent(m, rt::Tested);
    if (FlushKey(s.DateBuffer, m.dates().dateOrder) >= cutOff) {
      StoreEvent(m);
    } else if (m.archive().ArchiveRequested) {
      ArchiveEvent(m);
    }
  }
}

int32_t FlushKey(std::string_view date, DateOrder order) {
  bool monthFirst = order == DateOrder::MonthFirst;
  std::string key =
      rt::Copy(date, 7, 4) + rt::Copy(date, monthFirst ? 1 : 4, 2) + rt::Copy(date, monthFirst ? 4 : 1, 2);
  return int32_t(rt::ToNumber(key));
}

void EndUpdateNotice(Morvel& m) {
  rt::Console con = m.console();
  con.GotoXY(1, 4);
  con.TextColor(m.colours().LegendTextColour);
  con.ClrEol();  // the notice takes the place of the walk's longer key prompt
  con.Write(UpdatingNotice);
  con.TextColor(m.colours().DialogText);
  con.Delay(PauseMs);
}

AfterCommand FlushMenu(Morvel& m) {
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  // The menu's window.
  DialogWindow(m, MenuLeft, MenuTop, MenuRight, MenuBottom, DoubleFrame, c.LegendBackground,
               c.LegendTextColour);
  con.Window(MenuTextLeft, MenuTextTop, MenuTextRight, MenuTextBottom);
  // Its options.
  for (const MenuLine& line : MenuLines) {
    con.GotoXY(1, line.row);
    con.Write(line.text);
  }
  // The choice: one read, so an extended key gives its zero byte here and its scan code at the
  // next turn. ESC clears the menu away.
  char choice = 0;
  for (;;) {
    con.GotoXY(1, ChoiceRow);
    con.ClrEol();
    con.Write(ChoicePrompt);
    choice = con.ReadKey();
    if (choice == EscKey) {
      con.Window(1, ClearTop, ScreenWidth, ClearBottom);
      con.TextBackground(c.ScreenBackground);
      con.ClrScr();
      return AfterCommand::ListAgain;
    }
    if (choice >= '1' && choice <= '6') break;
  }
  // The option, in the menu's cleared text window.
  con.ClrScr();
  switch (choice) {
    case '1': return FlushBeforeDateOption(m);
    case '2': return FlushEachEventOption(m);
    case '3': return FlushByDateOption(m);
    case '4': return FlushAllOption(m);
    case '5': return NewDaysNoticeOption(m);
    default: return OtherFileOption(m);
  }
}

}  // namespace morvel
