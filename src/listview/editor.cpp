#include "listview/editor.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "datasegment/morvel.h"
#include "listview/editor_keys.h"
#include "listview/editor_rows.h"
#include "platform/runtime/console.h"
#include "screenkit/key_input.h"
#include "screenkit/screen_layout.h"
#include "store/event_file.h"
#include "store/event_table.h"

// The editor's screen: the title row as the main screen left it, the today field on row 2, the
// 19-row editing window on rows 3-21, row 22 empty and the help lines on rows 23-25.

namespace morvel {

namespace {
constexpr int HelpTop = 23;
constexpr int HelpBottom = 25;
constexpr int ClearTop = 2;
constexpr int ClearBottom = 22;
constexpr int EditTop = 3;
constexpr int EditBottom = EditTop + EditRows - 1;
constexpr int DrawBottom = 23;  // the first page is drawn in rows 3-23, as the listing's window
constexpr int NoticeTop = 2;    // the save notice's window, rows 2-23
constexpr int NoticeBottom = 23;
constexpr int NoticeRow = 22;  // screen row 23
constexpr std::string_view UpdatingText = "Updating event file.....";

struct HelpPair {
  std::string_view key;
  std::string_view text;
};
constexpr HelpPair HelpRow1[] = {{" ALT-A ", "abort"},
                                 {" ALT-D ", "delete event"},
                                 {" ALT-I ", "increment year"},
                                 {" ESC ", "save changes & exit"}};
constexpr HelpPair HelpRow2[] = {{" PGUP, PGDN, HOME, END, UP/DN ARROWS ", "move hilite bar"},
                                 {" DEL ", "delete char at cursor"}};
constexpr HelpPair HelpRow3[] = {{" LEFT/RIGHT ARROWS ", "move cursor"},
                                 {" OTHER CHARACTERS ", "inserted as you type"}};

// After the load: the today field alone on row 2, the first page drawn and the bar on slot 1.
void OpenEditWindow(Morvel& m) {
  EditorState& e = m.editor();
  rt::Console con = m.console();
  // Rows 2-23 cleared, the today field alone on row 2.
  con.Window(1, ClearTop, ScreenWidth, ClearBottom);
  con.TextBackground(m.colours().ScreenBackground);
  con.ClrScr();
  TodayLine(m);
  // The first page. An empty file still gets a page of 19 (empty) rows.
  con.Window(1, EditTop, ScreenWidth, DrawBottom);
  int count = LastEventSlot(m);
  DrawSlots(m, 1, count == 0 ? EditRows : std::min(count, EditRows));
  // The bar on slot 1.
  con.Window(1, EditTop, ScreenWidth, EditBottom);
  e.BarSlot = 1;
  DrawBarLine(m);
  // The page's first and last slots.
  e.PageTop = 1;
  e.PageBottom = int16_t(std::min(EditRows, count));
}

// Leaving with ESC: the legend back, and after a change the table written with the edits,
// read back sorted and written again. A protected file's table holds plain texts since the
// load, so they are scrambled first.
void SaveEdits(Morvel& m) {
  rt::Console con = m.console();
  // The legend back.
  KeyLegend(m);
  // After a change, the notice, and the table written, read back sorted and written again.
  if (!m.editor().Modified) return;
  con.Window(1, NoticeTop, ScreenWidth, NoticeBottom);
  con.TextColor(m.colours().NoticeColour);
  con.GotoXY(1, NoticeRow);
  con.ClrEol();
  con.Write(UpdatingText);
  if (m.store().FileProtected) ScrambleTable(m);
  SaveTable(m);
  SortEventFile(m);
  SaveTable(m);
}

// ALT-A: the table gets the file's events back; the file was never touched.
void AbandonEdits(Morvel& m) {
  LoadTable(m);
  KeyLegend(m);
}
}  // namespace

void EditorHelp(Morvel& m) {
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  con.Window(1, HelpTop, ScreenWidth, HelpBottom);
  con.TextBackground(c.LegendBackground);
  con.ClrScr();
  auto line = [&](int row, auto& pairs) {
    con.GotoXY(1, row);
    for (const HelpPair& p : pairs) {
      con.TextColor(c.LegendKeyColour);
      con.Write(p.key);
      con.TextColor(c.LegendTextColour);
      con.Write(p.text);
    }
  };
  line(1, HelpRow1);
  line(2, HelpRow2);
  line(3, HelpRow3);
  con.TextColor(c.ListTextColour);
  con.TextBackground(c.ScreenBackground);
  con.Window(1, EditTop, ScreenWidth, DrawBottom);
}

void EditEvents(Morvel& m) {
  KeyInputState& in = m.input();
  // Opening, 1.
  EditorHelp(m);
  m.editor().Modified = 0;
  LoadTable(m);
  OpenEditWindow(m);

  EditorStep step = EditorStep::Continue;
  while (step == EditorStep::Continue) {
    PlainColours(m);
    ReadKeyStroke(m);
    step = in.ExtendedKey ? ExtendedKey(m, uint8_t(in.LastKey)) : OrdinaryKey(m, in.LastKey);
  }
  if (step == EditorStep::Save) {
    SaveEdits(m);
  } else {
    AbandonEdits(m);
  }
}

}  // namespace morvel
