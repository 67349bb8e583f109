#include "listview/editor_rows.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "datasegment/morvel.h"
#include "platform/bios/interrupts.h"
#include "platform/runtime/console.h"
#include "video/screen.h"

namespace morvel {

namespace {
constexpr std::string_view EmptyBar = "          ";  // a deleted slot's bar: a date's width
constexpr uint8_t ScrollUpFn = 0x06;
constexpr uint8_t ScrollDownFn = 0x07;

// Rows are written straight into video memory at the cursor's row, as the listing writes its
// events, so that a control character typed into a text shows as its glyph instead of moving
// the cursor.
void WriteRow(Morvel& m, std::string_view text) {
  rt::Console con = m.console();
  DirectWrite(m, text, con.WindowTop() + con.WhereY() - 1, con.WindowLeft(), con.TextAttr());
}

void ClearRow(Morvel& m) {
  rt::Console con = m.console();
  con.GotoXY(1, con.WhereY());
  PlainColours(m);
  con.ClrEol();
}
}  // namespace

int LastEventSlot(Morvel& m) {
  return std::min<int>(m.store().EventCount, EventTableSlots);
}

EventRecord* BarRecord(Morvel& m) {
  int slot = m.editor().BarSlot;
  if (slot < 1 || slot > EventTableSlots) return nullptr;
  return &m.store().Slot(slot);
}

std::string SlotRow(Morvel& m, int slot) {
  if (slot < 1 || slot > EventTableSlots) return " ";
  const EventRecord& r = m.store().Slot(slot);
  return rt::Copy(r.date.str() + " " + r.text.str(), 1, EditLineLength);
}

void StoreEditLine(Morvel& m) {
  const EditorState& e = m.editor();
  EventRecord* r = BarRecord(m);
  if (!r) return;
  r->date = rt::Copy(e.EditLine, 1, DateLength);
  r->text = rt::Copy(e.EditLine, DateLength + 2, TableTextLength);
}

void PlainColours(Morvel& m) {
  rt::Console con = m.console();
  con.TextColor(m.colours().EventColour);
  con.TextBackground(m.colours().ScreenBackground);
}

void BarColours(Morvel& m) {
  rt::Console con = m.console();
  con.TextColor(m.colours().BarForeground);
  con.TextBackground(m.colours().BarBackground);
}

void RewriteBar(Morvel& m) {
  ClearRow(m);
  BarColours(m);
  WriteRow(m, m.editor().EditLine);
  StoreEditLine(m);
}

void ScrollEditWindow(Morvel& m, Scroll direction) {
  rt::Console con = m.console();
  machine::Registers r;
  r.ah(direction == Scroll::Up ? ScrollUpFn : ScrollDownFn);
  r.al(1);
  r.bh(con.TextAttr());
  r.ch(uint8_t(con.WindowTop() - 1));
  r.cl(uint8_t(con.WindowLeft() - 1));
  r.dh(uint8_t(con.WindowBottom() - 1));
  r.dl(uint8_t(con.WindowRight() - 1));
  m.machine().Interrupt(bios::VideoInt, r);
}

void DrawSlots(Morvel& m, int first, int last) {
  EditorState& e = m.editor();
  rt::Console con = m.console();
  con.GotoXY(1, 1);
  for (int slot = first; slot <= last; ++slot) {
    e.BarSlot = int16_t(slot);
    DrawPlainLine(m);
    con.GotoXY(1, con.WhereY() + 1);  // ignored on the window's last row: the cursor stays
  }
}

void ShowPage(Morvel& m, const EditorPage& page) {
  EditorState& e = m.editor();
  rt::Console con = m.console();
  PlainColours(m);
  con.ClrScr();
  e.PageTop = int16_t(page.top);
  e.PageBottom = int16_t(page.bottom);
  DrawSlots(m, page.top, page.bottom);
  e.BarSlot = int16_t(page.barSlot);
  con.GotoXY(1, page.barRow);
  DrawBarLine(m);
}

void DrawPlainLine(Morvel& m) {
  EditorState& e = m.editor();
  rt::Console con = m.console();
  ClearRow(m);
  e.EditLine = SlotRow(m, e.BarSlot);
  WriteRow(m, e.EditLine);
  con.GotoXY(1, con.WhereY());
}

void DrawBarLine(Morvel& m) {
  EditorState& e = m.editor();
  rt::Console con = m.console();
  ClearRow(m);
  const EventRecord* r = BarRecord(m);
  e.EditLine = r && !r->date.Empty() ? SlotRow(m, e.BarSlot) : std::string(EmptyBar);
  BarColours(m);
  WriteRow(m, e.EditLine);
  con.GotoXY(1, con.WhereY());
}

}  // namespace morvel
