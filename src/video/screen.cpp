#include "video/screen.h"

#include "datasegment/morvel.h"
#include "platform/bios/bda.h"
#include "platform/bios/interrupts.h"

namespace morvel {

namespace {
namespace bda = bios::bda;
using machine::FarPtr;
using machine::Registers;
constexpr uint16_t GetVideoMode = 0x0F00;
constexpr uint16_t SaveRestoreState = 0x1C00;  // VGA only
constexpr uint16_t AlternateSelect = 0x1200;
constexpr uint8_t EnableVideoAccess = 0x32;  // answered by VGA and MCGA
constexpr uint16_t EgaInformation = 0xFF10;
constexpr uint8_t MonoMode = 7;
constexpr uint16_t MonoSegment = 0xB000;
constexpr uint16_t ColourSegment = 0xB800;
constexpr uint8_t ColourSegmentHigh = 0xB8;
constexpr uint8_t EgaColour = 0;
constexpr uint8_t EgaMono = 1;
constexpr uint16_t StatusPort = 0x3DA;
constexpr uint8_t VerticalRetrace = 0x08;
constexpr uint8_t HorizontalRetrace = 0x01;
constexpr uint8_t CursorHigh = 0x0E;
constexpr uint8_t CursorLow = 0x0F;
constexpr uint16_t DelayPort = 0x80;  // writing to the POST code port takes one bus cycle
constexpr int RowBytes = 160;         // direct writes assume 80 columns
constexpr uint8_t StandardRows = 25;
constexpr int VgaTallestRows = 50;
constexpr int EgaTallestRows = 43;

bool ActiveEga(const Registers& r, uint8_t mode) {
  if (r.cx == 0xFFFF) return false;
  return (r.bh() == EgaColour && mode != MonoMode) || (r.bh() == EgaMono && mode == MonoMode);
}

// Wait for the end and then the start of a horizontal retrace.
void WaitHorizontalRetrace(machine::Machine& mach) {
  while (mach.In(StatusPort) & HorizontalRetrace) {
  }
  while (!(mach.In(StatusPort) & HorizontalRetrace)) {
  }
}

// Store at once during a vertical retrace, else at the start of the next horizontal one.
void WaitForSafeStore(machine::Machine& mach) {
  if (mach.In(StatusPort) & VerticalRetrace) return;
  WaitHorizontalRetrace(mach);
}

void IoDelay(machine::Machine& mach) {
  mach.Out(DelayPort, 0);
}
}  // namespace

void DetectVideo(Morvel& m) {
  VideoState& v = m.video();
  machine::Machine& mach = m.machine();
  Registers r = mach.Interrupt(bios::VideoInt, GetVideoMode);
  v.VideoMode = r.al();
  v.ScreenColumns = r.ah();
  v.ActivePage = r.bh();
  v.RetraceWait = 0;
  v.ScreenRows = StandardRows;
  v.VideoSegment =
      v.VideoMode == MonoMode ? MonoSegment : uint16_t(ColourSegment + m.memory().Word(bda::PageStart) / 16);

  auto finish = [&] { m.console().SetRetraceWait(v.RetraceWait); };
  r = {};
  r.ax = SaveRestoreState;
  r.cx = 0xFFFF;
  mach.Interrupt(bios::VideoInt, r);
  if (r.al() == 0x1C) {
    v.DisplayType = DisplayKind::Vga;
    v.ScreenRows = uint8_t(m.memory().Byte(bda::RowsMinusOne) + 1);
    return finish();
  }
  r = {};
  r.ax = AlternateSelect;
  r.bl(EnableVideoAccess);
  mach.Interrupt(bios::VideoInt, r);
  if (r.al() == 0x12) {
    v.DisplayType = DisplayKind::Mcga;
    return finish();
  }
  r = {};
  r.ax = AlternateSelect;
  r.bx = EgaInformation;
  r.cx = 0xFFFF;
  mach.Interrupt(bios::VideoInt, r);
  if (ActiveEga(r, v.VideoMode)) {
    v.DisplayType = DisplayKind::Ega;
    v.ScreenRows = uint8_t(m.memory().Byte(bda::RowsMinusOne) + 1);
    return finish();
  }
  if (v.VideoMode == MonoMode) {
    v.DisplayType = DisplayKind::Monochrome;
  } else {
    v.DisplayType = DisplayKind::Cga;
    v.RetraceWait = 1;
  }
  finish();
}

int TallestTextRows(Morvel& m) {
  switch (m.video().DisplayType) {
    case DisplayKind::Vga: return VgaTallestRows;
    case DisplayKind::Ega: return EgaTallestRows;
    default: return StandardRows;
  }
}

void DirectWrite(Morvel& m, std::string_view text, int row, int column, uint8_t attr) {
  VideoState& v = m.video();
  uint16_t offset = uint16_t((row - 1) * RowBytes + (column - 1) * 2);
  if (text.empty()) return;
  if (text.size() > 255) text = text.substr(0, 255);
  machine::Memory& mem = m.memory();
  for (char ch : text) {
    if (v.RetraceWait) WaitForSafeStore(m.machine());
    mem.SetWord({v.VideoSegment, offset}, uint16_t(uint8_t(ch) | attr << 8));
    offset = uint16_t(offset + 2);
  }
}

void CopyCells(Morvel& m, FarPtr source, FarPtr destination, uint32_t count) {
  if (count == 0) return;
  machine::Machine& mach = m.machine();
  machine::Memory& mem = mach.memory();
  bool sameSegment = source.seg == destination.seg;
  bool downwards = sameSegment && source.off < destination.off;
  bool touchesColourScreen =
      (source.seg >> 8) == ColourSegmentHigh || (destination.seg >> 8) == ColourSegmentHigh;
  if (m.video().RetraceWait && touchesColourScreen) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t cell = downwards ? count - 1 - i : i;
      FarPtr from = source + cell * 2;
      FarPtr to = destination + cell * 2;
      mach.Cli();
      if (sameSegment) {
        WaitHorizontalRetrace(mach);
      } else {
        WaitForSafeStore(mach);
      }
      mem.SetWord(to, mem.Word(from));
      mach.Sti();
    }
    return;
  }
  mem.Move(destination.Linear(), source.Linear(), count * 2);
}

CursorPosition GetCursorPosition(Morvel& m) {
  machine::Machine& mach = m.machine();
  machine::Memory& mem = mach.memory();
  uint16_t indexPort = mem.Word(bda::CrtcPort);
  mach.Out(indexPort, CursorHigh);
  uint16_t address = uint16_t(mach.In(uint16_t(indexPort + 1)) << 8);
  mach.Out(indexPort, CursorLow);
  address = uint16_t(address | mach.In(uint16_t(indexPort + 1)));
  uint16_t pageCells = uint16_t(mem.Word(bda::PageLength) / 2);
  uint16_t columns = mem.Word(bda::ScreenColumns);
  uint16_t cell = pageCells ? uint16_t(address % pageCells) : address;
  if (columns == 0) columns = 80;
  return {cell % columns + 1, cell / columns + 1};
}

void SetCursorPosition(Morvel& m, int column, int row) {
  VideoState& v = m.video();
  machine::Machine& mach = m.machine();
  machine::Memory& mem = mach.memory();
  FarPtr slot = bda::CursorPositions + uint32_t(2 * v.ActivePage);
  mem.SetWord(slot, uint16_t((row - 1) << 8 | (column - 1)));
  uint16_t address = uint16_t((row - 1) * v.ScreenColumns + (column - 1) + mem.Word(bda::PageStart) / 2);
  uint16_t indexPort = mem.Word(bda::CrtcPort);
  mach.Out(indexPort, CursorHigh);
  IoDelay(mach);
  mach.Out(uint16_t(indexPort + 1), uint8_t(address >> 8));
  IoDelay(mach);
  mach.Out(indexPort, CursorLow);
  IoDelay(mach);
  mach.Out(uint16_t(indexPort + 1), uint8_t(address));
  IoDelay(mach);
}

}  // namespace morvel
