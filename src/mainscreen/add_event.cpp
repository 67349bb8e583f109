#include "mainscreen/add_event.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "datasegment/morvel.h"
#include "dates/dates.h"
#include "dates/repeat_events.h"
#include "platform/runtime/console.h"
#include "screenkit/dialog_window.h"
#include "screenkit/key_input.h"
#include "screenkit/screen_layout.h"
#include "store/event_table.h"

namespace morvel {

namespace {
// The dialog's window: the full width, rows 8-15, no frame.
constexpr int AddLeft = 1;
constexpr int AddTop = 8;
constexpr int AddRight = 80;
constexpr int AddBottom = 15;

constexpr std::string_view DatePromptMonthFirst = "Enter the date of the event (mm/dd/yyyy): ";
constexpr std::string_view DatePromptDayFirst = "Enter the date of the event (dd/mm/yyyy): ";
constexpr std::string_view InvalidDateText = "Invalid Date. Press any key...";
constexpr std::string_view EventPrompt = "Enter event: ";
constexpr std::string_view DuplicatePrompt = "Duplicate? [N] ";
constexpr std::string_view DuplicateLegend =
    " (Y = yearly, M = monthly, B = Bi-weekly, W = weekly, S = Same Day Each Month)";
constexpr int DuplicateAnswerColumn = 15;
constexpr std::string_view CountPrompt = "Duplicate how many times? ";
constexpr std::string_view FileFullText =
    "The event file is full: 600 events is the limit. Use <F6> to flush events.";
constexpr std::string_view PressAnyKey = "Press any key...";

constexpr std::string_view Ditto = "\"";
constexpr std::string_view Abandon = "\\";

constexpr char Once = 'N';
constexpr char Yearly = 'Y';
constexpr char Monthly = 'M';
constexpr char Weekly = 'W';
constexpr char Biweekly = 'B';
constexpr char SameWeekday = 'S';

// Beyond this many events the caution window asks for a flush.
constexpr int CautionCount = 590;

// The caution window: framed at columns 40-73, rows 4-22, its text in columns 42-71, rows 5-18.
constexpr int CautionLeft = 40;
constexpr int CautionTop = 4;
constexpr int CautionRight = 73;
constexpr int CautionBottom = 22;
constexpr int CautionTextLeft = 42;
constexpr int CautionTextTop = 5;
constexpr int CautionTextRight = 71;
constexpr int CautionTextBottom = 18;

struct CautionLine {
  int row;
  std::string_view text;
};
constexpr int LimitRow = 6;
constexpr std::string_view LimitText = " events is the limit.";
constexpr CautionLine CautionLines[] = {
    {1, "CAUTION !!!..."},
    {3, "You are approaching the"},
    {4, "maximum number of events"},
    {5, "that MORVEL can handle."},
    {7, "Before it is too late,"},
    {8, "please take a moment to"},
    {9, "delete some of the events"},
    {10, "you no longer need to"},
    {11, "save. Use the <F6> key to"},
    {12, "FLUSH events."},
    {14, "Press any key to continue..."},
};

// A message in place of the dialog; the key that closes it does nothing else.
void DialogMessage(Morvel& m, std::string_view text, std::string_view more = {}) {
  rt::Console con = m.console();
  con.ClrScr();
  con.Write(text);
  if (!more.empty()) {
    con.WriteLn();
    con.Write(more);
  }
  ReadKeyStroke(m);
  m.input().LastKey = 0;
}

// A whole number of 16 bits; anything else counts as 0.
int16_t CountOf(std::string_view answer) {
  long count = rt::ToNumber(answer);
  return count >= INT16_MIN && count <= INT16_MAX ? int16_t(count) : 0;
}

// The generator of the repeat answer; false when the single event was refused.
bool AddByRepeatKind(Morvel& m) {
  // A double quote before the visit's first add gives an empty date: a single record with it
  // would be dropped by the save, and a series would step from it into dates of year 0.
  if (m.store().DateBuffer.Empty()) return true;
  switch (m.visit().RepeatKind) {
    case Once: return AddOnce(m);
    case Yearly: AddYearly(m); break;
    case Monthly: AddMonthly(m); break;
    case Weekly: AddWeekly(m); break;
    case Biweekly: AddBiweekly(m); break;
    case SameWeekday: AddSameWeekday(m); break;
    default: break;  // any other letter adds nothing; the count has still been asked
  }
  return true;
}
}  // namespace

void AddEventDialog(Morvel& m) {
  const ColourSettings& c = m.colours();
  KeyInputState& in = m.input();
  DateState& d = m.dates();
  StoreState& s = m.store();
  VisitState& v = m.visit();
  rt::Console con = m.console();

  // The dialog's window; it stays the active one.
  DialogWindow(m, AddLeft, AddTop, AddRight, AddBottom, NoFrame, c.AddBackground, c.AddText);
  // The date, in the visit's order.
  con.GotoXY(1, 2);
  con.Write(d.dateOrder == DateOrder::MonthFirst ? DatePromptMonthFirst : DatePromptDayFirst);
  LineInput(m);
  if (in.LastKey == EscKey) return;
  // Its first 10 characters; an empty answer is today.
  s.DateBuffer = rt::Copy(in.InputText, 1, DateLength);
  if (s.DateBuffer.Empty()) s.DateBuffer = d.TodayText;
  // A double quote is the previous event's date, checked when it was entered; any other date is
  // completed and checked.
  if (s.DateBuffer == Ditto) {
    s.DateBuffer = v.PreviousDate;
    d.DateInvalid = 0;
  } else {
    NormalizeDate(m);
  }
  // An invalid date ends the dialog with its message.
  con.GotoXY(1, 3);
  if (d.DateInvalid) {
    DialogMessage(m, InvalidDateText);
    return;
  }
  // The event's text, behind its date and weekday.
  con.WriteLn(EventPrompt);
  WeekdayOfDate(m);
  con.Write(s.DateBuffer.str() + " " + d.WeekdayName.str() + " ");
  LineInput(m, 0, Answer::EventText);
  // ESC, an empty answer or a backslash anywhere adds nothing.
  if (in.LastKey == EscKey || in.InputText.Empty() || rt::Pos(Abandon, in.InputText) != 0) return;
  // A double quote is the previous event's text.
  s.TextBuffer = in.InputText;
  if (s.TextBuffer == Ditto) s.TextBuffer = v.PreviousText;
  // Both kept for the next double quote.
  v.PreviousDate = s.DateBuffer;
  v.PreviousText = s.TextBuffer;
  // The repeat: N or ENTER once, or a letter of the legend and a count.
  con.GotoXY(1, 5);
  con.Write(DuplicatePrompt);
  con.GotoXY(1, 6);
  con.Write(DuplicateLegend);
  con.GotoXY(DuplicateAnswerColumn, 5);
  LineInput(m);
  // ESC: nothing is written, but the file is still sorted and rewritten.
  if (in.LastKey != EscKey) {
    v.RepeatKind = in.InputText.Empty() ? Once : rt::UpCase(rt::Copy(in.InputText, 1, 1))[0];
    if (v.RepeatKind != Once) {
      con.GotoXY(1, 7);
      con.Write(CountPrompt);
      LineInput(m);
      // ESC cancels the count as it does every answer: no copies.
      v.RepeatCount = in.LastKey == EscKey ? 0 : CountOf(in.InputText);
    }
    // A single event beyond the table's 600 could never be sorted or edited: refused, and
    // the file is left as it is.
    if (!AddByRepeatKind(m)) {
      DialogMessage(m, FileFullText, PressAnyKey);
      return;
    }
  }
  // The file sorted and rewritten in the list's colours.
  con.TextBackground(c.ScreenBackground);
  con.TextColor(c.ListTextColour);
  SortEventFile(m);
  SaveTable(m);
  // Near the table's limit, the caution.
  if (s.EventCount > CautionCount) CautionWindow(m);
}

void CautionWindow(Morvel& m) {
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  DialogWindow(m, CautionLeft, CautionTop, CautionRight, CautionBottom, DoubleFrame, c.DialogBackground,
               c.DialogText);
  con.Window(CautionTextLeft, CautionTextTop, CautionTextRight, CautionTextBottom);
  // The caution and the limit.
  for (const CautionLine& line : CautionLines) {
    con.GotoXY(1, line.row);
    con.Write(line.text);
  }
  con.GotoXY(1, LimitRow);
  con.Write(rt::IntToText(EventTableSlots) + std::string(LimitText));
  // The key only closes the window: it must not reach the command loop as a command.
  ReadKeyStroke(m);
  m.input().LastKey = 0;
  // The list window cleared in the list's colours.
  con.TextColor(c.EventColour);
  con.TextBackground(c.ScreenBackground);
  con.Window(1, ListTop, ScreenWidth, ListBottom);
  con.ClrScr();
}

}  // namespace morvel
