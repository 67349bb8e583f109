#include "mainscreen/printing.h"

#include <string>
#include <string_view>

#include "datasegment/morvel.h"
#include "listview/show_event.h"
#include "platform/runtime/console.h"
#include "screenkit/dialog_window.h"
#include "screenkit/key_input.h"

namespace morvel {

namespace {
constexpr int RowsPerScreen = 18;

// The menu: double frame at columns 8-50, rows 8-16; its texts at positions within that frame.
constexpr int MenuLeft = 8, MenuTop = 8, MenuRight = 50, MenuBottom = 16;
constexpr int MenuColumn = 3;
constexpr std::string_view PrintAll = "[1] Print entire event list";
constexpr std::string_view PrintComingBefore = "[2] Print events within next ";
constexpr std::string_view PrintComingAfter = " days";
constexpr std::string_view NeverMind = "[3] ...never mind!";
constexpr std::string_view MakeYourChoice = "Please make your choice...";
constexpr std::string_view ChoiceAll = "1";
constexpr std::string_view ChoiceComing = "2";
constexpr std::string_view ChoiceNone = "3";
}  // namespace

void PrintMenu(Morvel& m) {
  VisitState& v = m.visit();
  KeyInputState& in = m.input();
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  // The menu's window.
  DialogWindow(m, MenuLeft, MenuTop, MenuRight, MenuBottom, DoubleFrame, c.LegendTextColour, c.DialogText);
  // The two printouts, never mind and the question.
  con.GotoXY(MenuColumn, 2);
  con.Write(PrintAll);
  con.GotoXY(MenuColumn, 3);
  con.Write(std::string(PrintComingBefore) + rt::IntToText(m.dates().DaysNotice) +
            std::string(PrintComingAfter));
  con.GotoXY(MenuColumn, 4);
  con.Write(NeverMind);
  con.GotoXY(MenuColumn, 6);
  con.Write(MakeYourChoice);
  LineInput(m);
  // ESC or an empty answer prints nothing.
  if (in.LastKey == EscKey || in.InputText.Empty()) return;
  // Answer 3, never mind: nothing is printed.
  v.SearchText = in.InputText;
  if (v.SearchText == ChoiceNone) {
    v.SearchText.Clear();
    in.ExtendedKey = 0;
    v.ViewAll = 0;
    v.Printing = 0;
    return;
  }
  // Answer 1 prints every event, 2 the coming view, in the listing that follows. A new printout
  // always begins with a page header.
  if (v.SearchText == ChoiceAll || v.SearchText == ChoiceComing) {
    v.PrintRow = 0;
    v.Printing = 1;
    v.ViewAll = v.SearchText == ChoiceAll;
  }
  // The answer is forgotten; any other answer prints nothing.
  v.SearchText.Clear();
  in.ExtendedKey = 0;
}

void PrintAllLine(Morvel& m) {
  VisitState& v = m.visit();
  StoreState& s = m.store();
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  PrintEventLine(m);
  con.TextColor(s.DateBuffer.view() == m.dates().TodayText.view() ? c.TodayColour : c.EventColour);
  con.WriteLn(s.DateBuffer.str() + " " + s.TextBuffer.str());
  if (++v.ListRow == RowsPerScreen + 1) {
    v.ListRow = 1;
    con.ClrScr();
  }
  con.TextColor(c.ListTextColour);
}

}  // namespace morvel
