// The video BIOS: INT 10h for the adapter the machine was built with, the video part of the data
// area and the CRT controller. The data area is the BIOS's only memory: every call reads it
// afresh, and after every change the controller is programmed to match it, since the display
// shows what the controller holds.

#include <iterator>
#include <optional>

#include "platform/bios/bda.h"
#include "platform/bios/bios.h"
#include "platform/bios/interrupts.h"
#include "platform/bios/video_adapters.h"
#include "platform/bios/video_answers.h"
#include "platform/bios/video_text.h"

namespace bios {

namespace {

using namespace video;
using machine::Crtc;

constexpr machine::FarPtr VideoEntry{RomSegment, VideoRoutines};

// INT 10h functions, in AH
namespace fn {
constexpr uint8_t SetMode = 0x00;
constexpr uint8_t SetCursorShape = 0x01;
constexpr uint8_t SetCursorPosition = 0x02;
constexpr uint8_t GetCursor = 0x03;
constexpr uint8_t SelectPage = 0x05;
constexpr uint8_t ScrollUp = 0x06;
constexpr uint8_t ScrollDown = 0x07;
constexpr uint8_t ReadCell = 0x08;
constexpr uint8_t WriteCell = 0x09;
constexpr uint8_t WriteCharacter = 0x0A;
constexpr uint8_t Teletype = 0x0E;
constexpr uint8_t GetMode = 0x0F;
constexpr uint8_t Font = 0x11;
constexpr uint8_t Alternate = 0x12;
constexpr uint8_t DisplayCombination = 0x1A;
constexpr uint8_t SaveState = 0x1C;
}  // namespace fn

// 11h, in AL. 01h, 02h and 04h load a ROM font; 11h, 12h and 14h load it and recalculate the
// screen for it. Both change the rows here.
namespace fontfn {
constexpr uint8_t Load8x14 = 0x01;
constexpr uint8_t Load8x8 = 0x02;
constexpr uint8_t Load8x16 = 0x04;
constexpr uint8_t AndActivate = 0x10;
constexpr uint8_t Information = 0x30;
}  // namespace fontfn

// 12h, in BL
namespace altfn {
constexpr uint8_t EgaInformation = 0x10;
constexpr uint8_t ScanLines = 0x30;  // AL: 0 = 200, 1 = 350, 2 = 400, at the next mode set
constexpr uint8_t VideoAddressing = 0x32;
constexpr uint8_t CursorEmulation = 0x34;  // AL: 0 = on, 1 = off
constexpr uint8_t Supported = 0x12;        // AL after a sub-function the adapter has
}  // namespace altfn

constexpr uint8_t GetCombination = 0x00;  // 1Ah, in AL
constexpr uint8_t StateSize = 0x00;       // 1Ch, in AL

// Port 61h: bit 0 gates timer 2 onto the speaker, bit 1 drives it.
constexpr uint8_t SpeakerBits = 0x03;

// EGA/VGA controller registers beyond the cursor's: the cell height and the displayed lines.
constexpr uint8_t MaxScanLine = 0x09;
constexpr uint8_t Overflow = 0x07;
constexpr uint8_t VerticalDisplayEnd = 0x12;
constexpr uint8_t OverflowDisplayEnd8 = 0x02;  // bit 8 of the vertical display end

const AdapterTraits& Traits(const machine::Machine& m) {
  return TraitsOf(m.config().adapter);
}

bool IsText(uint8_t mode) {
  const ModeTraits* t = FindMode(mode);
  return t && t->text;
}

TextPage PageOf(const AdapterTraits& a, const VideoState& s, uint8_t page) {
  return {uint32_t(TextSegmentOf(s.mode)) * 16 + uint32_t(page) * s.pageBytes, uint8_t(s.columns),
          ScreenRows(a, s)};
}

// Where a text mode's memory ends: writes that run on stop there.
uint32_t TextMemoryEnd(const AdapterTraits& a, const VideoState& s) {
  return uint32_t(TextSegmentOf(s.mode)) * 16 + DisplayFor(a.adapter, s.mode).textBytes;
}

uint8_t Row(uint16_t position) {
  return uint8_t(position >> 8);
}
uint8_t Column(uint16_t position) {
  return uint8_t(position);
}
uint16_t Position(uint8_t row, uint8_t column) {
  return uint16_t(row << 8 | column);
}

// --- The CRT controller, through the index/data ports the data area names ---

void WriteCrtc(machine::Machine& m, uint8_t index, uint8_t value) {
  uint16_t port = m.memory().Word(bda::CrtcPort);
  m.Out(port, index);
  m.Out(uint16_t(port + 1), value);
}

uint8_t ReadCrtc(machine::Machine& m, uint8_t index) {
  uint16_t port = m.memory().Word(bda::CrtcPort);
  m.Out(port, index);
  return m.In(uint16_t(port + 1));
}

void WriteCrtcPair(machine::Machine& m, uint8_t highIndex, uint16_t value) {
  WriteCrtc(m, highIndex, uint8_t(value >> 8));
  WriteCrtc(m, uint8_t(highIndex + 1), uint8_t(value));
}

void ProgramCursorShape(machine::Machine& m, const AdapterTraits& a, const VideoState& s) {
  bool emulate = DisplayFor(a.adapter, s.mode).emulatesCursor &&
                 !(a.egaInformation && (s.egaInfo & egainfo::CursorEmulationOff));
  uint16_t shape = emulate ? EmulatedCursorShape(s.cursorShape, CharHeight(a, s)) : s.cursorShape;
  WriteCrtc(m, Crtc::CursorStart, uint8_t(shape >> 8));
  WriteCrtc(m, Crtc::CursorEnd, uint8_t(shape));
}

// The controller counts in cells from the start of video memory.
uint16_t CursorAddress(const VideoState& s, uint8_t page) {
  uint16_t position = s.cursors[page];
  return uint16_t(uint32_t(page) * s.pageBytes / 2 + Row(position) * s.columns + Column(position));
}

void ProgramCursorAddress(machine::Machine& m, const VideoState& s) {
  WriteCrtcPair(m, Crtc::CursorHigh, CursorAddress(s, s.activePage));
}

// The controller as the data area describes it: the cursor's shape, the active page, its cursor.
void SyncCrtc(machine::Machine& m) {
  const AdapterTraits& a = Traits(m);
  VideoState s = ReadVideoState(m.memory());
  ProgramCursorShape(m, a, s);
  WriteCrtcPair(m, Crtc::StartHigh, uint16_t(s.pageStart / 2));
  ProgramCursorAddress(m, s);
}

void ProgramDisplayedLines(machine::Machine& m, uint16_t lines) {
  uint16_t end = uint16_t(lines - 1);
  WriteCrtc(m, VerticalDisplayEnd, uint8_t(end));
  uint8_t overflow = uint8_t(ReadCrtc(m, Overflow) & ~OverflowDisplayEnd8);
  if (end & 0x100) overflow |= OverflowDisplayEnd8;
  WriteCrtc(m, Overflow, overflow);
}

uint16_t DisplayedLines(machine::Machine& m) {
  uint16_t end = ReadCrtc(m, VerticalDisplayEnd);
  if (ReadCrtc(m, Overflow) & OverflowDisplayEnd8) end |= 0x100;
  return uint16_t(end + 1);
}

void ClearText(machine::Memory& mem, uint16_t segment, uint32_t bytes) {
  uint8_t* cells = mem.Data(uint32_t(segment) * 16, bytes);
  for (uint32_t i = 0; i + 1 < bytes; i += 2) {
    cells[i] = Blank;
    cells[i + 1] = NormalAttribute;
  }
}

void Beep(machine::Machine& m) {
  uint8_t control = m.In(machine::port::SystemControl);
  m.Out(machine::port::SystemControl, uint8_t(control | SpeakerBits));
  m.Out(machine::port::SystemControl, uint8_t(control & ~SpeakerBits));
}

// --- The services ---

void SetMode(machine::Machine& m, uint8_t request) {
  const AdapterTraits& a = Traits(m);
  bool keepMemory = a.keepMemoryBit && (request & KeepMemoryBit);
  uint8_t asked = a.keepMemoryBit ? uint8_t(request & ~KeepMemoryBit) : request;
  if (!Accepts(a, asked)) return;
  uint8_t mode = CanonicalMode(asked);
  const ModeTraits& t = *FindMode(mode);
  const DisplayTraits& d = DisplayFor(a.adapter, mode);
  machine::Memory& mem = m.memory();

  uint16_t lines = t.text ? TextScanLines(a, mode, mem.Byte(bda::VgaFlags)) : t.scanLines;
  uint8_t height = t.text ? uint8_t(lines / StandardRows) : t.charHeight;
  uint8_t rows = uint8_t(lines / height);

  mem.SetByte(bda::VideoMode, mode);
  mem.SetWord(bda::ScreenColumns, t.columns);
  mem.SetWord(bda::PageLength, t.text ? TextPageBytes(t.columns, rows) : t.pageBytes);
  mem.SetWord(bda::PageStart, 0);
  for (uint8_t page = 0; page < MaxPages; ++page) mem.SetWord(bda::CursorPositions + 2u * page, 0);
  mem.SetWord(bda::CursorShape, DefaultCursorShape(t.mono, height));
  mem.SetByte(bda::ActivePage, 0);
  mem.SetWord(bda::CrtcPort, t.mono ? machine::port::MonoCrtcIndex : machine::port::ColourCrtcIndex);
  if (t.modeControl != 0) {
    mem.SetByte(bda::ModeControl, t.modeControl);
    mem.SetByte(bda::Palette, t.palette);
  }
  if (a.keepsRows) {
    mem.SetByte(bda::RowsMinusOne, uint8_t(rows - 1));
    mem.SetWord(bda::CharHeight, height);
  }
  if (a.egaInformation) {
    mem.SetByte(bda::EgaInfo, EgaInfoAfterModeSet(a, mem.Byte(bda::EgaInfo), mode, keepMemory));
  }
  if (a.vgaServices) {
    mem.SetByte(bda::VgaFlags, VgaFlagsAfterModeSet(mem.Byte(bda::VgaFlags), mode));
    mem.SetByte(bda::DisplayCombination, CombinationIndex(d.display, IsMonoMode(mode)));
  }
  mem.SetWord(bda::EquipmentWord, EquipmentAfterModeSet(mem.Word(bda::EquipmentWord), mode));

  WriteCrtc(m, MaxScanLine, uint8_t(height - 1));
  if (d.hasDisplayEnd) ProgramDisplayedLines(m, lines);
  SyncCrtc(m);
  if (t.text && !keepMemory) ClearText(mem, TextSegmentOf(mode), d.textBytes);
}

// A ROM font for the current text mode: as many rows as the displayed lines hold cells of the
// new height. Only the EGA or VGA itself has the fonts, not the second display beside it.
void LoadTextFont(machine::Machine& m, uint8_t height) {
  const AdapterTraits& a = Traits(m);
  machine::Memory& mem = m.memory();
  VideoState s = ReadVideoState(mem);
  if (!IsText(s.mode) || !(a.fonts & font::Bit(height)) || !EgaActive(a.adapter, s.mode)) return;

  uint8_t rows = uint8_t(DisplayedLines(m) / height);
  uint16_t pageBytes = TextPageBytes(uint8_t(s.columns), rows);
  s.pageBytes = pageBytes;
  uint8_t page = s.activePage < PageCount(a, s) ? s.activePage : 0;

  mem.SetByte(bda::RowsMinusOne, uint8_t(rows - 1));
  mem.SetWord(bda::CharHeight, height);
  mem.SetWord(bda::PageLength, pageBytes);
  mem.SetByte(bda::ActivePage, page);
  mem.SetWord(bda::PageStart, uint16_t(page * pageBytes));
  mem.SetWord(bda::CursorShape, DefaultCursorShape(IsMonoMode(s.mode), height));
  for (uint8_t p = 0; p < MaxPages; ++p) {
    if (Row(s.cursors[p]) >= rows) {
      mem.SetWord(bda::CursorPositions + 2u * p, Position(uint8_t(rows - 1), Column(s.cursors[p])));
    }
  }
  WriteCrtc(m, MaxScanLine, uint8_t(height - 1));
  SyncCrtc(m);
}

void SetCursorShape(machine::Machine& m, uint16_t shape) {
  m.memory().SetWord(bda::CursorShape, shape);
  ProgramCursorShape(m, Traits(m), ReadVideoState(m.memory()));
}

void SetCursorPosition(machine::Machine& m, uint8_t page, uint8_t row, uint8_t column) {
  if (page >= MaxPages) return;
  m.memory().SetWord(bda::CursorPositions + 2u * page, Position(row, column));
  VideoState s = ReadVideoState(m.memory());
  if (page == s.activePage) ProgramCursorAddress(m, s);
}

struct CursorAnswer {  // 03h: DX, CX
  uint16_t position;
  uint16_t shape;
};
std::optional<CursorAnswer> GetCursor(const machine::Machine& m, uint8_t page) {
  if (page >= MaxPages) return std::nullopt;
  VideoState s = ReadVideoState(m.memory());
  return CursorAnswer{s.cursors[page], s.cursorShape};
}

void SelectPage(machine::Machine& m, uint8_t page) {
  VideoState s = ReadVideoState(m.memory());
  if (page >= PageCount(Traits(m), s)) return;
  m.memory().SetByte(bda::ActivePage, page);
  m.memory().SetWord(bda::PageStart, uint16_t(page * s.pageBytes));
  SyncCrtc(m);
}

void Scroll(machine::Machine& m, ScrollDirection direction, uint8_t lines, uint8_t fill, Window w) {
  const AdapterTraits& a = Traits(m);
  VideoState s = ReadVideoState(m.memory());
  if (!IsText(s.mode)) return;
  TextPage p = PageOf(a, s, s.activePage);
  if (auto clipped = ClipWindow(w, p.columns, p.rows)) {
    ScrollWindow(m.memory(), p, *clipped, direction, lines, fill);
  }
}

// The cell under a page's cursor, when the mode is text and the page exists.
std::optional<uint32_t> CursorCell(const AdapterTraits& a, const VideoState& s, uint8_t page) {
  if (!IsText(s.mode) || page >= PageCount(a, s)) return std::nullopt;
  uint16_t position = s.cursors[page];
  uint32_t cell = CellAddress(PageOf(a, s, page), Row(position), Column(position));
  if (cell + 1 >= TextMemoryEnd(a, s)) return std::nullopt;
  return cell;
}

std::optional<uint16_t> ReadCell(const machine::Machine& m, uint8_t page) {  // 08h: AX
  VideoState s = ReadVideoState(m.memory());
  auto cell = CursorCell(Traits(m), s, page);
  if (!cell) return std::nullopt;
  return m.memory().Word(machine::FarPtr::FromLinear(*cell));
}

// Cells from the cursor on, the cursor staying where it is; the run may pass the row's end.
void WriteCells(machine::Machine& m, uint8_t page, uint8_t ch, std::optional<uint8_t> attribute,
                uint16_t count) {
  const AdapterTraits& a = Traits(m);
  VideoState s = ReadVideoState(m.memory());
  auto cell = CursorCell(a, s, page);
  if (!cell) return;
  uint32_t end = TextMemoryEnd(a, s);
  for (uint32_t at = *cell; count > 0 && at + 1 < end; at += 2, --count) {
    m.memory().SetByte(machine::FarPtr::FromLinear(at), ch);
    if (attribute) m.memory().SetByte(machine::FarPtr::FromLinear(at + 1), *attribute);
  }
}

void Teletype(machine::Machine& m, uint8_t page, uint8_t ch) {
  const AdapterTraits& a = Traits(m);
  VideoState s = ReadVideoState(m.memory());
  if (page >= MaxPages) return;
  uint16_t position = s.cursors[page];
  TeletypeStep step =
      NextTeletypeStep(ch, Row(position), Column(position), uint8_t(s.columns), ScreenRows(a, s));
  if (step.bell) Beep(m);
  // Graphics modes move the cursor but draw nothing here.
  bool draws = IsText(s.mode) && page < PageCount(a, s);
  TextPage p = PageOf(a, s, page);
  if (draws && step.writes) {
    m.memory().SetByte(machine::FarPtr::FromLinear(CellAddress(p, Row(position), Column(position))), ch);
  }
  if (draws && step.scrolls) {
    // The line that scrolls in takes the attribute of the cell the cursor lands on.
    uint8_t fill = m.memory().Byte(machine::FarPtr::FromLinear(CellAddress(p, step.row, step.column) + 1));
    Window whole{0, 0, uint8_t(p.rows - 1), uint8_t(p.columns - 1)};
    ScrollWindow(m.memory(), p, whole, ScrollDirection::Up, 1, fill);
  }
  SetCursorPosition(m, page, step.row, step.column);
}

bool SelectScanLines(machine::Machine& m, uint8_t choice) {
  constexpr uint8_t Choices[] = {vgaflags::Lines200, 0, vgaflags::Lines400};
  if (choice >= std::size(Choices)) return false;
  uint8_t flags = m.memory().Byte(bda::VgaFlags);
  m.memory().SetByte(bda::VgaFlags, uint8_t((flags & ~vgaflags::LinesMask) | Choices[choice]));
  return true;
}

bool SetCursorEmulation(machine::Machine& m, uint8_t choice) {
  if (choice > 1) return false;
  uint8_t info = uint8_t(m.memory().Byte(bda::EgaInfo) & ~egainfo::CursorEmulationOff);
  m.memory().SetByte(bda::EgaInfo, choice ? uint8_t(info | egainfo::CursorEmulationOff) : info);
  return true;
}

// --- The dispatcher: registers in, one service, registers out ---

void FontFunction(machine::Machine& m, machine::Registers& r) {
  const AdapterTraits& a = Traits(m);
  switch (uint8_t(r.al() & ~fontfn::AndActivate)) {
    case fontfn::Load8x14: LoadTextFont(m, 14); return;
    case fontfn::Load8x8: LoadTextFont(m, 8); return;
    case fontfn::Load8x16: LoadTextFont(m, 16); return;
    default: break;
  }
  if (r.al() != fontfn::Information) return;
  // The font tables themselves are not kept in this ROM: ES:BP stays as it was.
  if (auto info = FontInformation(a, ReadVideoState(m.memory()))) {
    r.cx = info->charHeight;
    r.dl(info->rowsMinusOne);
  }
}

void AlternateFunction(machine::Machine& m, machine::Registers& r) {
  const AdapterTraits& a = Traits(m);
  switch (r.bl()) {
    case altfn::EgaInformation:
      if (auto info = EgaInformation(a, ReadVideoState(m.memory()))) {
        r.bh(info->monitor);
        r.bl(info->memory);
        r.ch(info->features);
        r.cl(info->switches);
      }
      break;
    case altfn::ScanLines:
      if (a.vgaAlternates && SelectScanLines(m, r.al())) r.al(altfn::Supported);
      break;
    case altfn::VideoAddressing:
      if (a.vgaServices) r.al(altfn::Supported);
      break;
    case altfn::CursorEmulation:
      if (a.vgaAlternates && SetCursorEmulation(m, r.al())) r.al(altfn::Supported);
      break;
    default: break;
  }
}

void VideoInterruptHandler(machine::Machine& m, machine::Registers& r) {
  const AdapterTraits& a = Traits(m);
  switch (r.ah()) {
    case fn::SetMode: SetMode(m, r.al()); break;
    case fn::SetCursorShape: SetCursorShape(m, r.cx); break;
    case fn::SetCursorPosition: SetCursorPosition(m, r.bh(), r.dh(), r.dl()); break;
    case fn::GetCursor:
      if (auto cursor = GetCursor(m, r.bh())) {
        r.dx = cursor->position;
        r.cx = cursor->shape;
      }
      break;
    case fn::SelectPage: SelectPage(m, r.al()); break;
    case fn::ScrollUp:
    case fn::ScrollDown:
      Scroll(m, r.ah() == fn::ScrollUp ? ScrollDirection::Up : ScrollDirection::Down, r.al(), r.bh(),
             Window{r.ch(), r.cl(), r.dh(), r.dl()});
      break;
    case fn::ReadCell:
      if (auto cell = ReadCell(m, r.bh())) r.ax = *cell;
      break;
    case fn::WriteCell: WriteCells(m, r.bh(), r.al(), r.bl(), r.cx); break;
    case fn::WriteCharacter: WriteCells(m, r.bh(), r.al(), std::nullopt, r.cx); break;
    case fn::Teletype: Teletype(m, r.bh(), r.al()); break;
    case fn::GetMode: {
      ModeAnswer mode = CurrentMode(a, ReadVideoState(m.memory()));
      r.al(mode.mode);
      r.ah(mode.columns);
      r.bh(mode.page);
      break;
    }
    case fn::Font: FontFunction(m, r); break;
    case fn::Alternate: AlternateFunction(m, r); break;
    case fn::DisplayCombination:
      if (r.al() != GetCombination) break;
      if (auto pair = DisplayCombination(a, ReadVideoState(m.memory()))) {
        r.al(fn::DisplayCombination);
        r.bl(pair->active);
        r.bh(pair->alternate);
      }
      break;
    case fn::SaveState:
      if (r.al() != StateSize) break;
      if (auto blocks = StateBufferBlocks(a, r.cx)) {
        r.al(fn::SaveState);
        r.bx = *blocks;
      }
      break;
    default: break;  // functions this BIOS lacks leave the registers as they were
  }
}

// The state a PC's video BIOS leaves at power-on: the EGA's switches, the VGA's scan lines, the
// configured mode, and for a taller screen the 8x8 font over it.
void PowerOn(machine::Machine& m) {
  const AdapterTraits& a = Traits(m);
  machine::Memory& mem = m.memory();
  uint8_t mode = PowerOnMode(a, m.config().initialMode);
  uint8_t rows = PowerOnRows(a, mode, m.config().rows);
  if (a.egaInformation) {
    mem.SetByte(bda::EgaInfo, egainfo::Memory256K);
    mem.SetByte(bda::EgaSwitches, IsMonoMode(mode) ? a.monoSwitches : a.colourSwitches);
  }
  if (a.vgaServices) {
    // The VGA's 43 rows are the 8x8 font on 350 lines; everything else starts on 400.
    uint8_t lines = (a.vgaAlternates && rows == 43) ? 0 : vgaflags::Lines400;
    mem.SetByte(bda::VgaFlags, uint8_t(lines | (a.vgaAlternates ? vgaflags::VgaActive : 0)));
  }
  SetMode(m, mode);
  if (rows != StandardRows) LoadTextFont(m, 8);
}

}  // namespace

void InstallVideoBios(machine::Machine& m) {
  m.InstallRoutine(VideoEntry, [&m](machine::Registers& r) { VideoInterruptHandler(m, r); });
  m.SetVector(VideoInt, VideoEntry);
  PowerOn(m);
}

}  // namespace bios
