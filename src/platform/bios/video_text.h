#pragma once
#include <cstdint>
#include <optional>

#include "platform/machine/memory.h"

// Text pages in video memory: cells of a character and an attribute, row after row.
namespace bios::video {

constexpr uint8_t Blank = ' ';
constexpr uint8_t NormalAttribute = 0x07;  // light grey on black

struct TextPage {
  uint32_t base;  // linear address of the page's first cell
  uint8_t columns;
  uint8_t rows;
};

// Corners are inclusive, counted from 0.
struct Window {
  uint8_t top;
  uint8_t left;
  uint8_t bottom;
  uint8_t right;
};

enum class ScrollDirection : uint8_t { Up, Down };

constexpr uint32_t CellAddress(const TextPage& p, uint8_t row, uint8_t column) {
  return p.base + (uint32_t(row) * p.columns + column) * 2;
}

// The part of a window that lies on the page: corners past the edge are pulled in; a window
// whose corners are crossed, or that starts off the page, has none.
std::optional<Window> ClipWindow(Window w, uint8_t columns, uint8_t rows);

// Move a window's lines by `lines` and fill the lines that come in with blanks in `fill`.
// Zero lines, or more than the window holds, blank the whole window.
void ScrollWindow(machine::Memory& mem, const TextPage& p, Window w, ScrollDirection direction, uint8_t lines,
                  uint8_t fill);

// What one teletype character does to the cursor. The control characters the teletype knows
// only move it (or sound the bell); every other character is written where the cursor was.
struct TeletypeStep {
  bool bell = false;
  bool writes = false;   // the character goes into the cell at the old cursor position
  bool scrolls = false;  // the page scrolls up one line before the cursor settles on its last row
  uint8_t row = 0;       // the cursor afterwards
  uint8_t column = 0;
};
TeletypeStep NextTeletypeStep(uint8_t ch, uint8_t row, uint8_t column, uint8_t columns, uint8_t rows);

}  // namespace bios::video
