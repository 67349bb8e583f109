#include "mainscreen/search.h"

#include <string>
#include <string_view>

#include "datasegment/morvel.h"
#include "dates/dates.h"
#include "platform/runtime/console.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text_file.h"
#include "screenkit/dialog_window.h"
#include "screenkit/key_input.h"
#include "screenkit/screen_layout.h"
#include "store/event_file.h"
#include "video/screen.h"

namespace morvel {

namespace {
constexpr int SearchTextLength = 60;
constexpr char Quote = '"';

// Both dialogs are framed at columns 8-64, rows 8-12, and written in columns 10-62: the keyword
// dialog on all five rows, the date dialog inside the frame's rows.
constexpr int DialogLeft = 8;
constexpr int DialogTop = 8;
constexpr int DialogRight = 64;
constexpr int DialogBottom = 12;
constexpr int DialogTextLeft = 10;
constexpr int DialogTextRight = 62;
constexpr int DateTextTop = 9;
constexpr int DateTextBottom = 11;

constexpr std::string_view KeywordPrompt = "Please enter KEYWORD(s):";
constexpr int KeywordPromptRow = 2;
constexpr std::string_view SearchingKeyword = "Searching for keyword ";
constexpr std::string_view MorePrompt = "More...press any key";
constexpr std::string_view KeywordDone = "...Done...";
constexpr std::string_view CannotFind = "cannot find ";
// A page of matches fills rows 3 to 22; the prompt stands below them.
constexpr int FirstMatchRow = 3;
constexpr int LastMatchRow = 22;

constexpr std::string_view DatePromptMonthFirst = "enter date of interest (mm/dd/yyyy): ";
constexpr std::string_view DatePromptDayFirst = "enter date of interest (dd/mm/yyyy): ";
constexpr std::string_view InvalidDateText = "Invalid Date. Press any key...";
constexpr std::string_view SearchingDate = "Searching for events on ";
constexpr std::string_view DateDone = "Done...";
// No reader examines a date's separators, so neither does the comparison.
constexpr int FirstSeparator = 3;
constexpr int SecondSeparator = 6;

void CloseEventFile(Morvel& m) {
  rt::TextFile(m, m.store().eventFileRec).Close(rt::Tested);
}

std::string FoundLine(Morvel& m) {
  return m.store().DateBuffer.str() + " " + m.store().TextBuffer.str();
}

// The date with spaces for its separators.
std::string BlankSeparators(std::string_view date) {
  std::string blanked(date);
  if (blanked.size() >= FirstSeparator) blanked[FirstSeparator - 1] = ' ';
  if (blanked.size() >= SecondSeparator) blanked[SecondSeparator - 1] = ' ';
  return blanked;
}

// Step 9 of the keyword search, for one match.
void ShowKeywordMatch(Morvel& m) {
  const ColourSettings& c = m.colours();
  SearchState& f = m.search();
  rt::Console con = m.console();
  // 1.
  con.TextColor(m.store().DateBuffer == m.dates().TodayText.view() ? c.TodayColour : c.EventColour);
  // 2. A line wider than the screen would run into the row of the next match.
  DirectWrite(m, rt::Copy(FoundLine(m), 1, ScreenWidth), f.SearchRow, 1, con.TextAttr());
  // 3.
  f.FoundCount += 1;
  f.SearchRow += 1;
  // 4. The key only turns the page.
  if (f.SearchRow > LastMatchRow) {
    con.TextColor(c.PromptColour);
    DirectWrite(m, MorePrompt, f.SearchRow, 1, con.TextAttr());
    ReadKeyStroke(m);
    m.input().LastKey = 0;
    con.ClrScr();
    f.SearchRow = FirstMatchRow;
  }
}
}  // namespace

AfterCommand FindKeyword(Morvel& m) {
  const ColourSettings& c = m.colours();
  KeyInputState& in = m.input();
  VisitState& v = m.visit();
  StoreState& s = m.store();
  SearchState& f = m.search();
  rt::Console con = m.console();

  // 1.
  f.FoundCount = 0;
  f.SearchRow = FirstMatchRow;
  // 2.
  DialogWindow(m, DialogLeft, DialogTop, DialogRight, DialogBottom, DoubleFrame, c.DialogBackground,
               c.DialogText);
  con.Window(DialogTextLeft, DialogTop, DialogTextRight, DialogBottom);
  con.GotoXY(1, KeywordPromptRow);
  con.Write(KeywordPrompt);
  LineInput(m, SearchTextLength);  // a keyword longer than the field scrolls in it
  // 3.
  if (in.LastKey == EscKey || in.InputText.Empty()) return AfterCommand::ListAgain;
  // 4.
  v.SearchText = rt::Copy(in.InputText, 1, SearchTextLength);
  // 5.
  con.Window(1, HeadingRow, ScreenWidth, HeadingRow);
  con.TextColor(c.ListTextColour);
  con.TextBackground(c.ScreenBackground);
  con.ClrScr();
  TodayLine(m);
  con.GotoXY(1, 1);
  con.Write(SearchingKeyword);
  con.Write(Quote);
  con.TextColor(c.NoticeColour);
  con.Write(v.SearchText);
  con.TextColor(c.ListTextColour);
  con.Write(Quote);
  // 6.
  con.TextColor(c.EventColour);
  con.Window(1, ListTop, ScreenWidth, ListBottom);
  con.ClrScr();
  // 7.
  v.SearchText = rt::UpCase(v.SearchText);
  // 8.
  OpenEventFile(m, rt::Tested);
  // 9.
  while (!EventFileEnded(m, rt::Tested)) {
    ReadEvent(m, rt::Tested);
    if (s.FileProtected) UnscrambleText(m);
    if (rt::Pos(v.SearchText, rt::UpCase(s.TextBuffer)) != 0) ShowKeywordMatch(m);
  }
  // 10.
  con.TextColor(c.PromptColour);
  DirectWrite(m, KeywordDone, f.SearchRow, 1, con.TextAttr());
  con.TextColor(c.ListTextColour);
  in.ExtendedKey = 0;
  CloseEventFile(m);
  con.Window(1, ListTop, ScreenWidth, ListBottom);
  // 11. Over "...Done...", which then stands on row 3.
  if (f.FoundCount == 0) {
    con.Write(CannotFind);
    con.Write(Quote);
    con.TextColor(c.NoticeColour);
    con.Write(v.SearchText);
    con.TextColor(c.ListTextColour);
    con.Write(Quote);
  }
  // 12. The matches stay on the screen.
  in.LastKey = 0;
  in.ExtendedKey = 0;
  return AfterCommand::Wait;
}

AfterCommand FindDate(Morvel& m) {
  const ColourSettings& c = m.colours();
  KeyInputState& in = m.input();
  VisitState& v = m.visit();
  StoreState& s = m.store();
  DateState& d = m.dates();
  rt::Console con = m.console();

  // 1.
  DialogWindow(m, DialogLeft, DialogTop, DialogRight, DialogBottom, DoubleFrame, c.AccentColour,
               c.BarBackground, c.DialogText);
  con.Window(DialogTextLeft, DateTextTop, DialogTextRight, DateTextBottom);
  con.GotoXY(1, 1);
  con.Write(d.dateOrder == DateOrder::MonthFirst ? DatePromptMonthFirst : DatePromptDayFirst);
  LineInput(m);
  // 2.
  if (in.LastKey == EscKey || in.InputText.Empty()) return AfterCommand::ListAgain;
  // 3.
  v.SearchText = rt::Copy(in.InputText, 1, SearchTextLength);
  s.DateBuffer = rt::Copy(v.SearchText, 1, DateLength);
  NormalizeDate(m);
  // 4.
  if (d.DateInvalid) {
    con.ClrScr();
    con.Write(InvalidDateText);
    ReadKeyStroke(m);
    in.LastKey = 0;
    return AfterCommand::ListAgain;
  }
  // 5.
  v.SearchText = s.DateBuffer;
  // 6.
  con.Window(1, HeadingRow, ScreenWidth, ScreenHeight);
  con.TextColor(c.EventColour);
  con.TextBackground(c.ScreenBackground);
  con.GotoXY(1, 1);
  con.ClrEol();
  con.Write(SearchingDate);
  con.TextColor(c.NoticeColour);
  con.Write(v.SearchText);
  // 7.
  v.SearchText = BlankSeparators(v.SearchText);
  // 8.
  TodayLine(m);
  con.Window(1, ListTop, ScreenWidth, ListBottom);
  con.ClrScr();
  con.TextColor(c.EventColour);
  con.WriteLn();
  // 9. The header's number becomes DaysNotice again.
  OpenEventFile(m, rt::Tested);
  ParseHeader(m);
  // 10. The list window scrolls when the matches fill it.
  while (!EventFileEnded(m, rt::Tested)) {
    ReadEvent(m, rt::Tested);
    std::string date = BlankSeparators(s.DateBuffer);
    if (s.FileProtected) UnscrambleText(m);
    if (date == v.SearchText.view()) con.WriteLn(FoundLine(m));
  }
  // 11. The matches stay on the screen.
  CloseEventFile(m);
  con.TextColor(c.PromptColour);
  con.Write(DateDone);
  con.TextColor(c.ListTextColour);
  in.LastKey = 0;
  return AfterCommand::Wait;
}

}  // namespace morvel
