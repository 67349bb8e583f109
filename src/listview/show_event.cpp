#include "listview/show_event.h"

#include <algorithm>
#include <string>

#include "datasegment/morvel.h"
#include "dates/dates.h"
#include "listview/printer.h"
#include "platform/runtime/console.h"
#include "screenkit/screen_layout.h"
#include "video/screen.h"

namespace morvel {

namespace {
constexpr std::string_view MorePrompt = "MORE....press ANY KEY....";
constexpr int MorePromptRow = 22;
constexpr int RowsPerPage = 18;
constexpr int LinesPerPrintedPage = 53;

// The date, one space and the text line, put together in `line`.
std::string_view ListedLine(Morvel& m, char (&line)[ScreenWidth]) {
  const StoreState& s = m.store();
  // A text line longer than the table keeps would run into the next row, under the next event.
  std::string_view date = s.DateBuffer, text = s.TextBuffer;
  size_t length = 0;
  for (std::string_view part : {date, std::string_view(" "), text}) {
    size_t n = std::min(part.size(), sizeof line - length);
    std::copy_n(part.data(), n, line + length);
    length += n;
  }
  return {line, length};
}

bool IsTodayInAnyForm(Morvel& m) {
  const auto& d = m.dates();
  std::string_view date = m.store().DateBuffer;
  return date == d.TodayText.view() || date == d.TodayTextDash.view() || date == d.TodayTextDot.view();
}

void WriteListedLine(Morvel& m) {
  char line[ScreenWidth];
  DirectWrite(m, ListedLine(m, line), m.visit().ListRow + 2, 1, m.console().TextAttr());
}

void AdvanceRow(Morvel& m) {
  VisitState& v = m.visit();
  rt::Console con = m.console();
  if (++v.ListRow < RowsPerPage + 1) return;
  con.TextColor(m.colours().PromptColour);
  DirectWrite(m, MorePrompt, MorePromptRow, 1, con.TextAttr());
  con.GotoXY(int(MorePrompt.size()) + 1, MorePromptRow - ListTop + 1);
  m.input().LastKey = con.ReadKey();  // one read: of an extended key only its zero byte
  v.ListRow = 1;
  con.Window(1, ListTop, ScreenWidth, ListBottom);
  con.ClrScr();
}

// The record in DateBuffer, `d` days from today, that the view takes: coloured, written on its
// row, printed when printing is on, and the page turned after the last row.
[[gnu::noinline]] void ListRecord(Morvel& m, int32_t d) {
  const VisitState& v = m.visit();
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();

  if (v.ViewAll) {
    con.TextColor(m.store().DateBuffer.view() == m.dates().TodayText.view() ? c.TodayColour : c.EventColour);
    if (d == 1) con.TextColor(c.TomorrowColour);
    WriteListedLine(m);
    AdvanceRow(m);
    con.TextColor(c.ListTextColour);
    return;
  }
  if (!v.ViewPast) {
    con.TextColor(ComingEventColour(m, d));
    WriteListedLine(m);
    if (v.Printing) PrintEventLine(m);
    AdvanceRow(m);
    con.TextColor(c.ListTextColour);
    return;
  }
  con.TextColor(IsTodayInAnyForm(m) ? c.TodayColour : c.EventColour);
  WriteListedLine(m);
  AdvanceRow(m);
  con.TextColor(c.ListTextColour);
}
}  // namespace

void PrintEventLine(Morvel& m) {
  VisitState& v = m.visit();
  const DateState& d = m.dates();
  if (v.PrintRow == 0) {
    PrintText(m, "**** DATE PRINTED: " + d.TodayName.str() + " " + d.TodayText.str() + " ****\n\r");
    PrintLine(m);
  }
  PrintLine(m, m.store().DateBuffer.str() + " " + m.store().TextBuffer.str());
  if (++v.PrintRow > LinesPerPrintedPage - 1) {
    v.PrintRow = 0;
    PrintText(m, std::string(1, FormFeed));
  }
}

uint8_t ComingEventColour(Morvel& m, int32_t distance) {
  const ColourSettings& c = m.colours();
  if (distance == 1) return c.TomorrowColour;
  return IsTodayInAnyForm(m) ? c.TodayColour : c.EventColour;
}

void ShowEvent(Morvel& m, int32_t today) {
  // Most records of a large file lie outside the view: the data segment found once, the date
  // read in place and the window tested with no call, and the listing's own steps kept apart so
  // that passing a record over saves and restores nothing.
  MorvelData& data = m.data();
  const VisitState& v = data.visit;
  int32_t d = DayNumberOfDate(data.store.DateBuffer, data.dates.dateOrder) - today;
  if (!v.ViewAll && !InListWindow(data.dates, d, v.ViewPast ? ListView::Past : ListView::Coming)) return;
  ListRecord(m, d);
}

}  // namespace morvel
