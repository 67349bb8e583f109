#pragma once
#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace host {

// One character cell of the text screen as video memory holds it.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const Cell&) const = default;
};

// The guest's screen as the display shows it at one moment: the displayed page's cells, the
// hardware cursor, and whether the adapter is in a text mode at all.
struct Frame {
  Frame() = default;
  Frame(int columns, int rows, Cell fill = {})
      : columns(columns), rows(rows), cells(size_t(columns) * size_t(rows), fill) {}

  const Cell& At(int row, int column) const { return cells[size_t(row) * size_t(columns) + size_t(column)]; }
  Cell& At(int row, int column) { return cells[size_t(row) * size_t(columns) + size_t(column)]; }

  uint8_t mode = 3;
  bool graphics = false;  // a graphics mode: cells is empty
  int columns = 0;
  int rows = 0;
  std::vector<Cell> cells;  // row by row
  bool cursorShown = false;
  int cursorRow = 0;
  int cursorColumn = 0;
};

// What the display shows now: the mode and size from the BIOS data area, the page the CRT
// controller's start address selects, and the cursor its cursor registers hold.
Frame CaptureFrame(const machine::Machine& m);

}  // namespace host
