// The swapping engine's messages ("Swapping in...", "Swapping out...", the fatal error) on the
// message row, written through the BIOS in text modes only, over the row's cells, which the
// block keeps and puts back.
#include <algorithm>

#include "platform/runtime/interrupts.h"
#include "resident/kernel/swap_store.h"

namespace resident::detail {

namespace {

namespace video_fn = rt::video_fn;

constexpr uint8_t MessageColumn = 2;
constexpr uint8_t LastColourText = 3;
constexpr uint8_t MonoText = 7;

Registers Video(Kernel k, uint8_t function, Registers r = {}) {
  r.ah(function);
  k.m.Interrupt(rt::VideoInt, r);
  return r;
}

void CursorTo(Kernel k, uint8_t row, uint8_t column) {
  Registers r;
  r.bh(k.b().rowPage);
  r.dh(row);
  r.dl(column);
  Video(k, video_fn::SetCursor, r);
}

void WriteCell(Kernel k, uint8_t character, uint8_t attribute, uint16_t count) {
  Registers r;
  r.al(character);
  r.bl(attribute);
  r.bh(k.b().rowPage);
  r.cx = count;
  Video(k, video_fn::WriteCell, r);
}

bool TextMode(uint8_t mode) {
  return mode <= LastColourText || mode == MonoText;
}

}  // namespace

void ShowSwapMessage(Kernel k, const char* text) {
  KernelBlock& b = k.b();
  Registers mode = Video(k, video_fn::GetMode);
  b.rowMode = mode.al();
  if (!TextMode(b.rowMode)) return;
  b.rowColumns = std::min<uint8_t>(mode.ah(), MessageColumns);
  b.rowPage = mode.bh();
  Registers cursor;
  cursor.bh(b.rowPage);
  b.rowCursor = Video(k, video_fn::GetCursor, cursor).dx;
  for (uint8_t c = 0; c < b.rowColumns; ++c) {
    CursorTo(k, b.messageRow, c);
    Registers cell;
    cell.bh(b.rowPage);
    cell = Video(k, video_fn::ReadCell, cell);
    b.rowCells[c * 2] = cell.al();
    b.rowCells[c * 2 + 1] = cell.ah();
  }
  CursorTo(k, b.messageRow, 0);
  WriteCell(k, ' ', b.messageAttribute, b.rowColumns);
  for (uint8_t c = MessageColumn; *text && c < b.rowColumns; ++c, ++text) {
    CursorTo(k, b.messageRow, c);
    WriteCell(k, uint8_t(*text), b.messageAttribute, 1);
  }
  CursorTo(k, uint8_t(b.rowCursor >> 8), uint8_t(b.rowCursor));
}

void RestoreMessageRow(Kernel k) {
  KernelBlock& b = k.b();
  if (!TextMode(b.rowMode)) return;
  for (uint8_t c = 0; c < b.rowColumns; ++c) {
    CursorTo(k, b.messageRow, c);
    WriteCell(k, b.rowCells[c * 2], b.rowCells[c * 2 + 1], 1);
  }
  CursorTo(k, uint8_t(b.rowCursor >> 8), uint8_t(b.rowCursor));
}

void FatalSwapError(Kernel k) {
  ShowSwapMessage(k, k.b().fatalText);
  // Waiting with interrupts enabled, so that the keyboard is still seen: the user restarts.
  k.m.Sti();
  for (;;) k.m.WaitForKey();
}

}  // namespace resident::detail
