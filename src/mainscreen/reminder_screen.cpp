#include "mainscreen/reminder_screen.h"

#include <string>

#include "datasegment/morvel.h"
#include "dates/dates.h"
#include "listview/printer.h"
#include "listview/show_event.h"
#include "mainscreen/after_command.h"
#include "mainscreen/commands.h"
#include "mainscreen/opening.h"
#include "mainscreen/printing.h"
#include "platform/bios/scan_codes.h"
#include "platform/runtime/params.h"
#include "platform/runtime/text_file.h"
#include "screenkit/colours.h"
#include "screenkit/key_input.h"
#include "screenkit/screen_layout.h"
#include "store/event_file.h"
#include "store/event_table.h"
#include "video/screen.h"
#include "video/windows.h"

namespace morvel {

namespace {
constexpr int ParameterLength = 80;
// Row 1: the title from column 1, the count from column 58 to the row's end.
constexpr int CountColumn = 58;

// The command line, read at every visit so that a resident copy keeps its options.
void ReadCommandLine(Morvel& m) {
  VisitState& v = m.visit();
  int n = rt::ParamCount(m);
  if (n == 0 || n > MaxVisitArguments) return;
  for (int i = 1; i <= n; ++i) {
    std::string parameter = rt::Copy(rt::ParamStr(m, i), 1, ParameterLength);
    if (rt::Pos("-", parameter) == 0) {
      v.EventFileName = rt::UpCase(parameter);
      continue;
    }
    if (parameter == "-0") m.dates().ListFloor = 0;
    if (parameter == "-1") m.dates().ListFloor = -1;
    char letter = rt::UpCase(rt::Copy(parameter, 2, 1)).c_str()[0];
    if (letter == 'U') m.dates().dateOrder = DateOrder::DayFirst;
    if (letter == 'M') v.monoRequested = 1;
  }
}

}  // namespace

void ReadVisitArguments(Morvel& m) {
  m.dates().dateOrder = DateOrder::MonthFirst;
  m.visit().monoRequested = 0;
  m.visit().EventFileName = DefaultEventFile;
  m.dates().ListFloor = -2;
  SetDefaultColours(m);
  ReadCommandLine(m);
}

namespace {

void StartVisit(Morvel& m) {
  VisitState& v = m.visit();
  rt::Console con = m.console();
  v.SavedTextAttr = con.TextAttr();
  CursorPosition cursor = GetCursorPosition(m);
  v.SavedCursorColumn = uint8_t(cursor.column);
  v.SavedCursorRow = uint8_t(cursor.row);
  SaveMainScreen(m);

  ReadVisitArguments(m);
  con.Window(1, 1, ScreenWidth, ScreenHeight);
  if (v.monoRequested) MonoColours(m);

  StoreState& s = m.store();
  s.DateBuffer.Clear();
  s.TextBuffer.Clear();
  v.PreviousDate.Clear();
  v.PreviousText.Clear();
  v.SearchText.Clear();
  m.input().InputText.Clear();
  m.input().ExtendedKey = 0;
  m.input().LastKey = 0;
  v.PrintRow = 0;
  v.Printing = 0;
  v.RepeatCount = 0;
  v.RepeatKind = 0;
  con.ClrScr();
  v.ViewPast = 0;
  v.ViewAll = 0;
  v.ListRow = 1;
  rt::SetFileAttributes(m, v.EventFileName, ArchiveOnly);
  s.EventFile = v.EventFileName;
}

void TitleLine(Morvel& m) {
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  con.Window(1, 1, ScreenWidth, 1);
  con.GotoXY(1, 1);
  con.SetTextAttr(m.visit().SavedTextAttr);
  con.ClrEol();
  con.TextColor(c.NoticeColour);
  con.Write("Morvel ");
  con.Write("5.1");
  con.Write(".....Active Event File: ");
  con.TextColor(c.ListTextColour);
  // A long name is cut where the count begins: written on to the row's end, it would scroll the
  // one-row window and take the whole title with it.
  con.Write(rt::Copy(m.store().EventFile, 1, CountColumn - con.WhereX()));
}

std::string ListHeading(Morvel& m) {
  VisitState& v = m.visit();
  DateState& d = m.dates();
  if (!v.ViewAll && !v.ViewPast) {
    d.DaysNotice = v.DefaultDaysNotice;
    return "Checking coming events....within the next " + rt::IntToText(d.DaysNotice) + " days";
  }
  if (!v.ViewAll) return "Checking events of the past " + rt::IntToText(-d.DaysNotice) + " days";
  return v.Printing ? "Printing ALL events..." : "Listing ALL events...";
}

// The command loop after each listing; its answer says how the visit goes on.
AfterCommand CommandLoop(Morvel& m) {
  KeyInputState& in = m.input();
  for (;;) {
    ReadKeyStroke(m);
    bool f1 = in.ExtendedKey && uint8_t(in.LastKey) == bios::keyboard::scan::F1;
    if (f1 || (!in.ExtendedKey && in.LastKey == EscKey)) {
      return AfterCommand::EndVisit;
    }
    if (!in.ExtendedKey) {
      in.LastKey = 0;
      continue;
    }
    AfterCommand next = RunCommand(m, uint8_t(in.LastKey));
    if (next != AfterCommand::Wait) return next;
    in.LastKey = 0;
    in.ExtendedKey = 0;
  }
}
}  // namespace

void EndVisit(Morvel& m) {
  VisitState& v = m.visit();
  m.console().SetTextAttr(v.SavedTextAttr);
  // The visit's walk through the event file ends with it: a resident copy's handles are not
  // given back by an exit, and one left open per visit would use them all up.
  EndEventFileWalk(m);
  rt::SetFileAttributes(m, m.store().EventFile, ReadOnly);
  RestoreMainScreen(m);
  SetCursorPosition(m, v.SavedCursorColumn, v.SavedCursorRow);
}

void ListEvents(Morvel& m) {
  VisitState& v = m.visit();
  StoreState& s = m.store();
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();

  con.Window(1, 1, ScreenWidth, 1);
  con.GotoXY(CountColumn, 1);
  con.TextColor(c.CountColour);
  con.TextBackground(c.ScreenBackground);
  con.ClrEol();
  // Straight into the row: a count of five digits ends in column 80, where the console's cursor
  // would wrap and scroll the one-row window away, title and all.
  DirectWrite(m, "Number of Events: " + rt::IntToText(s.EventCount), 1, CountColumn, con.TextAttr());

  con.Window(1, ListTop, ScreenWidth, ListBottom);
  OpenEventFile(m, rt::Tested);
  RefreshToday(m);
  m.input().ExtendedKey = 0;
  v.ListRow = 1;
  con.TextBackground(c.ScreenBackground);

  con.Window(1, 2, ScreenWidth, 2);
  con.GotoXY(1, 1);
  con.ClrEol();
  TodayLine(m);
  m.dates().TodayYearText = rt::Copy(m.dates().TodayText, 7, 4);
  con.TextColor(c.ListTextColour);
  con.GotoXY(1, 1);
  con.Write(ListHeading(m));

  con.Window(1, ListTop, ScreenWidth, ListBottom);
  con.ClrScr();
  con.WriteLn();
  if (v.Printing) StartPrintout(m);
  // "...Done..." goes below the list's last row; after this line it would overwrite it.
  EventWalk walk(m);
  bool noEvents = walk.Ended(rt::Tested);
  if (noEvents) con.WriteLn("There are no coming events....");
  int32_t today = TodayDayNumber(m);
  do {
    walk.ReadEvent(rt::Tested);
    if (s.FileProtected) UnscrambleText(m);
    if (v.Printing && v.ViewAll) {
      PrintAllLine(m);
    } else {
      ShowEvent(m, today);
    }
  } while (!walk.Ended(rt::Tested));
  if (v.Printing) PrintText(m, std::string(1, FormFeed));

  con.TextColor(c.PromptColour);
  int doneRow = v.ListRow + (noEvents ? 4 : 3);
  DirectWrite(m, "...Done...", doneRow, 1, con.TextAttr());
  con.GotoXY(11, doneRow - ListTop + 1);
  v.Printing = 0;
  v.PrintRow = 0;
  con.TextColor(c.ListTextColour);
  v.ViewAll = 0;
  v.ViewPast = 0;
}

void ReminderScreen(Morvel& m) {
  VisitState& v = m.visit();
  StartVisit(m);
  for (;;) {
    if (!OpenVisitFile(m)) break;  // ESC at the set-up or the password prompt ends the visit
    v.DefaultDaysNotice = m.dates().DaysNotice;
    m.console().SetTextAttr(v.SavedTextAttr);
    TitleLine(m);
    CountEvents(m);
    KeyLegend(m);
    AfterCommand next = AfterCommand::ListAgain;
    while (next == AfterCommand::ListAgain) {
      ListEvents(m);
      next = CommandLoop(m);
    }
    if (next == AfterCommand::EndVisit) break;
  }
  EndVisit(m);
}

}  // namespace morvel
