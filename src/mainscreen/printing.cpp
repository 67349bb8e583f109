#include "mainscreen/printing.h"

#include "listview/show_event.h"
#include "platform/runtime/console.h"
#include "start/morvel.h"

namespace morvel {

namespace {
constexpr int RowsPerScreen = 18;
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
