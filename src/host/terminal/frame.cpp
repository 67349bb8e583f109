#include "host/terminal/frame.h"

#include "platform/bios/bda.h"

namespace host {
namespace {

constexpr uint32_t ColourTextBase = 0xB8000;  // B800:0000
constexpr uint32_t MonoTextBase = 0xB0000;    // B000:0000
// The text window of each adapter; the CRT controller's address counter wraps inside it.
constexpr uint32_t TextWindowBytes = 0x8000;

constexpr uint8_t MonoTextMode = 7;
constexpr int DefaultColumns = 80;
constexpr int DefaultRows = 25;
constexpr int MaxColumns = 160;
constexpr int MaxRows = 100;

bool IsTextMode(uint8_t mode) {
  return mode <= 3 || mode == MonoTextMode;
}

// Only EGA and VGA keep the row count in the data area; the older adapters always have 25.
bool KeepsRowCount(machine::Adapter a) {
  return a == machine::Adapter::Ega || a == machine::Adapter::EgaMono || a == machine::Adapter::Vga;
}

// Before the video BIOS has set a mode the data area holds zeros; until it does, the display is
// the power-on 80 x 25.
int ScreenColumns(const machine::Memory& mem) {
  int columns = mem.Word(bios::bda::ScreenColumns);
  return (columns == 0 || columns > MaxColumns) ? DefaultColumns : columns;
}

int ScreenRows(const machine::Machine& m) {
  if (!KeepsRowCount(m.config().adapter)) return DefaultRows;
  int rowsMinusOne = m.memory().Byte(bios::bda::RowsMinusOne);
  return (rowsMinusOne == 0 || rowsMinusOne + 1 > MaxRows) ? DefaultRows : rowsMinusOne + 1;
}

}  // namespace

Frame CaptureFrame(const machine::Machine& m) {
  const machine::Memory& mem = m.memory();
  uint8_t mode = mem.Byte(bios::bda::VideoMode);
  if (!IsTextMode(mode)) {
    Frame graphics;
    graphics.mode = mode;
    graphics.graphics = true;
    return graphics;
  }

  Frame f(ScreenColumns(mem), ScreenRows(m));
  f.mode = mode;

  // The displayed page is wherever the CRT controller starts fetching (a word address), not the
  // page the BIOS believes active.
  const machine::Crtc& crtc = m.crtc();
  uint32_t base = mode == MonoTextMode ? MonoTextBase : ColourTextBase;
  uint32_t offset = uint32_t(crtc.StartAddress()) * 2;
  for (Cell& cell : f.cells) {
    cell.ch = mem.Byte(machine::FarPtr::FromLinear(base + offset % TextWindowBytes));
    cell.attr = mem.Byte(machine::FarPtr::FromLinear(base + (offset + 1) % TextWindowBytes));
    offset += 2;
  }

  uint16_t fromStart = uint16_t(crtc.CursorAddress() - crtc.StartAddress());
  if (!crtc.CursorHidden() && fromStart < f.cells.size()) {
    f.cursorShown = true;
    f.cursorRow = fromStart / f.columns;
    f.cursorColumn = fromStart % f.columns;
  }
  return f;
}

}  // namespace host
