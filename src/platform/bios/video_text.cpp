#include "platform/bios/video_text.h"

#include <algorithm>
#include <array>
#include <span>

namespace bios::video {

namespace {
constexpr uint8_t Bell = 0x07;
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t CarriageReturn = 0x0D;

// The row's cells in the window, blank in the fill attribute: one run of character and
// attribute pairs, written at once.
void FillRow(machine::Memory& mem, const TextPage& p, uint8_t row, const Window& w, uint8_t fill) {
  std::array<uint8_t, 2 * 256> cells;
  size_t count = size_t(w.right - w.left + 1);
  for (size_t i = 0; i < count; ++i) {
    cells[2 * i] = Blank;
    cells[2 * i + 1] = fill;
  }
  mem.Write(CellAddress(p, row, w.left), std::span<const uint8_t>(cells.data(), 2 * count));
}

void CopyRow(machine::Memory& mem, const TextPage& p, uint8_t to, uint8_t from, const Window& w) {
  uint32_t count = (uint32_t(w.right) - w.left + 1) * 2;
  mem.Move(CellAddress(p, to, w.left), CellAddress(p, from, w.left), count);
}
}  // namespace

std::optional<Window> ClipWindow(Window w, uint8_t columns, uint8_t rows) {
  if (columns == 0 || rows == 0) return std::nullopt;
  w.bottom = std::min<uint8_t>(w.bottom, uint8_t(rows - 1));
  w.right = std::min<uint8_t>(w.right, uint8_t(columns - 1));
  if (w.top > w.bottom || w.left > w.right) return std::nullopt;
  return w;
}

void ScrollWindow(machine::Memory& mem, const TextPage& p, Window w, ScrollDirection direction, uint8_t lines,
                  uint8_t fill) {
  int height = w.bottom - w.top + 1;
  int shift = (lines == 0 || lines > height) ? height : lines;
  if (direction == ScrollDirection::Up) {
    for (int row = w.top; row <= w.bottom; ++row) {
      if (row + shift <= w.bottom) {
        CopyRow(mem, p, uint8_t(row), uint8_t(row + shift), w);
      } else {
        FillRow(mem, p, uint8_t(row), w, fill);
      }
    }
  } else {
    for (int row = w.bottom; row >= w.top; --row) {
      if (row - shift >= w.top) {
        CopyRow(mem, p, uint8_t(row), uint8_t(row - shift), w);
      } else {
        FillRow(mem, p, uint8_t(row), w, fill);
      }
    }
  }
}

TeletypeStep NextTeletypeStep(uint8_t ch, uint8_t row, uint8_t column, uint8_t columns, uint8_t rows) {
  TeletypeStep step{.row = row, .column = column};
  int nextRow = row;
  switch (ch) {
    case Bell: step.bell = true; return step;
    case Backspace:
      if (column > 0) step.column = uint8_t(column - 1);
      return step;
    case CarriageReturn: step.column = 0; return step;
    case LineFeed: nextRow = row + 1; break;
    default:
      step.writes = true;
      if (column + 1 < columns) {
        step.column = uint8_t(column + 1);
        return step;
      }
      step.column = 0;
      nextRow = row + 1;
      break;
  }
  // A line feed below the last row scrolls the page instead of moving the cursor.
  if (nextRow >= rows) {
    step.scrolls = true;
    step.row = uint8_t(rows - 1);
  } else {
    step.row = uint8_t(nextRow);
  }
  return step;
}

}  // namespace bios::video
