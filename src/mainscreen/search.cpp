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

// One match of the keyword search.
void ShowKeywordMatch(Morvel& m) {
  const ColourSettings& c = m.colours();
  SearchState& f = m.search();
  rt::Console con = m.console();
  // Today's events in their own colour.
  con.TextColor(m.store().DateBuffer == m.dates().TodayText.view() ? c.TodayColour : c.EventColour);
  // At the next match row, cut to the screen's width so that it cannot run into the next one.
  DirectWrite(m, rt::Copy(FoundLine(m), 1, ScreenWidth), f.SearchRow, 1, con.TextAttr());
  f.FoundCount += 1;
  f.SearchRow += 1;
  // A full page waits for a key, which only turns the page: the next one starts on a cleared
  // list window.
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

  // No matches yet; the first goes on row 3.
  f.FoundCount = 0;
  f.SearchRow = FirstMatchRow;
  // The keyword asked.
  DialogWindow(m, DialogLeft, DialogTop, DialogRight, DialogBottom, DoubleFrame, c.DialogBackground,
               c.DialogText);
  con.Window(DialogTextLeft, DialogTop, DialogTextRight, DialogBottom);
  con.GotoXY(1, KeywordPromptRow);
  con.Write(KeywordPrompt);
  LineInput(m, SearchTextLength);  // a keyword longer than the field scrolls in it
  // ESC or an empty answer lists again.
  if (in.LastKey == EscKey || in.InputText.Empty()) return AfterCommand::ListAgain;
  v.SearchText = rt::Copy(in.InputText, 1, SearchTextLength);
  // The heading names the keyword.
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
  // The list window cleared for the matches.
  con.TextColor(c.EventColour);
  con.Window(1, ListTop, ScreenWidth, ListBottom);
  con.ClrScr();
  // Matched whatever the case, in the whole stored text line, weekday prefix included.
  v.SearchText = rt::UpCase(v.SearchText);
  OpenEventFile(m, rt::Tested);
  // Every record whose text holds the keyword.
  while (!EventFileEnded(m, rt::Tested)) {
    ReadEvent(m, rt::Tested);
    if (s.FileProtected) UnscrambleText(m);
    if (rt::Pos(v.SearchText, rt::UpCase(s.TextBuffer)) != 0) ShowKeywordMatch(m);
  }
  // The closing line, then the list window active again.
  con.TextColor(c.PromptColour);
  DirectWrite(m, KeywordDone, f.SearchRow, 1, con.TextAttr());
  con.TextColor(c.ListTextColour);
  in.ExtendedKey = 0;
  CloseEventFile(m);
  con.Window(1, ListTop, ScreenWidth, ListBottom);
  // No match: said over "...Done...", which then stands on row 3.
  if (f.FoundCount == 0) {
    con.Write(CannotFind);
    con.Write(Quote);
    con.TextColor(c.NoticeColour);
    con.Write(v.SearchText);
    con.TextColor(c.ListTextColour);
    con.Write(Quote);
  }
  // The matches stay on the screen.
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

  // The date asked.
  DialogWindow(m, DialogLeft, DialogTop, DialogRight, DialogBottom, DoubleFrame, c.AccentColour,
               c.BarBackground, c.DialogText);
  con.Window(DialogTextLeft, DateTextTop, DialogTextRight, DateTextBottom);
  con.GotoXY(1, 1);
  con.Write(d.dateOrder == DateOrder::MonthFirst ? DatePromptMonthFirst : DatePromptDayFirst);
  LineInput(m);
  // ESC or an empty answer lists again.
  if (in.LastKey == EscKey || in.InputText.Empty()) return AfterCommand::ListAgain;
  // Completed and checked.
  v.SearchText = rt::Copy(in.InputText, 1, SearchTextLength);
  s.DateBuffer = rt::Copy(v.SearchText, 1, DateLength);
  NormalizeDate(m);
  // An invalid date lists again, after its message.
  if (d.DateInvalid) {
    con.ClrScr();
    con.Write(InvalidDateText);
    ReadKeyStroke(m);
    in.LastKey = 0;
    return AfterCommand::ListAgain;
  }
  // The completed date is the one searched for.
  v.SearchText = s.DateBuffer;
  // The heading names it.
  con.Window(1, HeadingRow, ScreenWidth, ScreenHeight);
  con.TextColor(c.EventColour);
  con.TextBackground(c.ScreenBackground);
  con.GotoXY(1, 1);
  con.ClrEol();
  con.Write(SearchingDate);
  con.TextColor(c.NoticeColour);
  con.Write(v.SearchText);
  // Any separator matches any other.
  v.SearchText = BlankSeparators(v.SearchText);
  // The list window cleared for the matches.
  TodayLine(m);
  con.Window(1, ListTop, ScreenWidth, ListBottom);
  con.ClrScr();
  con.TextColor(c.EventColour);
  con.WriteLn();
  // The file from its start. The header's number becomes DaysNotice again.
  OpenEventFile(m, rt::Tested);
  ParseHeader(m);
  // Every record of the date, as a line of the list window, which scrolls when the matches fill it.
  while (!EventFileEnded(m, rt::Tested)) {
    ReadEvent(m, rt::Tested);
    std::string date = BlankSeparators(s.DateBuffer);
    if (s.FileProtected) UnscrambleText(m);
    if (date == v.SearchText.view()) con.WriteLn(FoundLine(m));
  }
  // The closing line; the matches stay on the screen.
  CloseEventFile(m);
  con.TextColor(c.PromptColour);
  con.Write(DateDone);
  con.TextColor(c.ListTextColour);
  in.LastKey = 0;
  return AfterCommand::Wait;
}

}  // namespace morvel
