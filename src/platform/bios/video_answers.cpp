#include "platform/bios/video_answers.h"

#include <algorithm>

#include "platform/bios/bda.h"

namespace bios::video {

namespace {
constexpr uint16_t MonoCursorShape = 0x0B0C;    // lines 11-12 of the MDA's 14-line cell
constexpr uint16_t ColourCursorShape = 0x0607;  // lines 6-7 of the CGA's 8-line cell
constexpr uint8_t EmulatedCellHeight = 8;
constexpr uint8_t CursorLineMask = 0x1F;
constexpr uint8_t CursorOptionMask = 0x60;  // bit 5: no cursor
constexpr uint8_t LowerHalf = EmulatedCellHeight / 2;

constexpr uint16_t PageGranule = 0x1000;

// 1C00h: the parts of the video state a program may save, and the bytes each takes.
namespace savestate {
constexpr uint16_t Hardware = 0x01;
constexpr uint16_t BiosData = 0x02;
constexpr uint16_t Dac = 0x04;
constexpr uint16_t DirectoryBytes = 0x20;
constexpr uint16_t HardwareBytes = 0x46;
constexpr uint16_t BiosDataBytes = 0x60;
constexpr uint16_t DacBytes = 0x304;  // 256 colours of three bytes, and the DAC's own registers
constexpr uint16_t BlockBytes = 64;
}  // namespace savestate
}  // namespace

uint8_t CombinationIndex(Display d, bool mono) {
  if (d == Display::Mcga) return mono ? 3 : 2;
  return mono ? 1 : 0;
}

VideoState ReadVideoState(const machine::Memory& mem) {
  VideoState s;
  s.mode = mem.Byte(bda::VideoMode);
  s.columns = mem.Word(bda::ScreenColumns);
  s.pageBytes = mem.Word(bda::PageLength);
  s.pageStart = mem.Word(bda::PageStart);
  for (uint8_t page = 0; page < MaxPages; ++page) {
    s.cursors[page] = mem.Word(bda::CursorPositions + 2u * page);
  }
  s.cursorShape = mem.Word(bda::CursorShape);
  s.activePage = mem.Byte(bda::ActivePage);
  s.crtcPort = mem.Word(bda::CrtcPort);
  s.rowsMinusOne = mem.Byte(bda::RowsMinusOne);
  s.charHeight = mem.Word(bda::CharHeight);
  s.egaInfo = mem.Byte(bda::EgaInfo);
  s.egaSwitches = mem.Byte(bda::EgaSwitches);
  s.vgaFlags = mem.Byte(bda::VgaFlags);
  s.combination = mem.Byte(bda::DisplayCombination);
  return s;
}

ModeAnswer CurrentMode(const AdapterTraits& a, const VideoState& s) {
  // The EGA and VGA report a mode set without clearing with bit 7 still set.
  bool kept = a.egaInformation && (s.egaInfo & egainfo::MemoryKept);
  return {uint8_t(s.mode | (kept ? KeepMemoryBit : 0)), uint8_t(s.columns), s.activePage};
}

std::optional<uint16_t> StateBufferBlocks(const AdapterTraits& a, uint16_t states) {
  if (!a.stateSave) return std::nullopt;
  uint32_t bytes = savestate::DirectoryBytes;
  if (states & savestate::Hardware) bytes += savestate::HardwareBytes;
  if (states & savestate::BiosData) bytes += savestate::BiosDataBytes;
  if (states & savestate::Dac) bytes += savestate::DacBytes;
  return uint16_t((bytes + savestate::BlockBytes - 1) / savestate::BlockBytes);
}

std::optional<EgaAnswer> EgaInformation(const AdapterTraits& a, const VideoState& s) {
  if (!a.egaInformation) return std::nullopt;
  return EgaAnswer{
      .monitor = uint8_t((s.egaInfo & egainfo::MonoMonitor) ? 1 : 0),
      .memory = uint8_t((s.egaInfo >> egainfo::MemoryShift) & egainfo::MemoryMask),
      .features = uint8_t(s.egaSwitches >> egaswitches::FeatureShift),
      .switches = uint8_t(s.egaSwitches & egaswitches::SwitchMask),
  };
}

std::optional<DisplayPair> DisplayCombination(const AdapterTraits& a, const VideoState& s) {
  if (!a.vgaServices || s.combination >= DisplayCombinations.size()) return std::nullopt;
  return DisplayCombinations[s.combination];
}

std::optional<FontAnswer> FontInformation(const AdapterTraits& a, const VideoState& s) {
  if (!a.keepsRows) return std::nullopt;
  return FontAnswer{CharHeight(a, s), s.rowsMinusOne};
}

uint16_t TextPageBytes(uint8_t columns, uint8_t rows) {
  uint32_t bytes = uint32_t(columns) * rows * 2;
  return uint16_t((bytes + PageGranule - 1) / PageGranule * PageGranule);
}

uint8_t ScreenRows(const AdapterTraits& a, const VideoState& s) {
  return a.keepsRows ? uint8_t(s.rowsMinusOne + 1) : StandardRows;
}

uint8_t CharHeight(const AdapterTraits& a, const VideoState& s) {
  if (a.keepsRows) return uint8_t(s.charHeight);
  const ModeTraits* mode = FindMode(s.mode);
  if (mode && !mode->text) return mode->charHeight;
  return uint8_t(DisplayFor(a.adapter, s.mode).textScanLines / StandardRows);
}

uint8_t PageCount(const AdapterTraits& a, const VideoState& s) {
  const ModeTraits* mode = FindMode(s.mode);
  if (!mode || !mode->text || s.pageBytes == 0) return 1;
  uint32_t pages = DisplayFor(a.adapter, s.mode).textBytes / s.pageBytes;
  return uint8_t(std::clamp<uint32_t>(pages, 1, MaxPages));
}

uint16_t TextScanLines(const AdapterTraits& a, uint8_t mode, uint8_t vgaFlags) {
  const DisplayTraits& d = DisplayFor(a.adapter, mode);
  if (!a.vgaAlternates || d.display != Display::Vga) return d.textScanLines;
  switch (vgaFlags & vgaflags::LinesMask) {
    case vgaflags::Lines400: return 400;
    case vgaflags::Lines200: return IsMonoMode(mode) ? 350 : 200;  // no 200-line mono text
    default: return 350;
  }
}

uint16_t DefaultCursorShape(bool mono, uint8_t charHeight) {
  return (mono && charHeight >= 14) ? MonoCursorShape : ColourCursorShape;
}

uint16_t EmulatedCursorShape(uint16_t shape, uint8_t charHeight) {
  uint8_t start = uint8_t(shape >> 8);
  uint8_t end = uint8_t(shape);
  uint8_t startLine = start & CursorLineMask;
  uint8_t endLine = end & CursorLineMask;
  if (charHeight <= EmulatedCellHeight || startLine >= EmulatedCellHeight || endLine >= EmulatedCellHeight) {
    return shape;
  }
  auto map = [charHeight](uint8_t line) {
    return line >= LowerHalf ? uint8_t(line + charHeight - EmulatedCellHeight - 1) : line;
  };
  return uint16_t(((start & CursorOptionMask) | map(startLine)) << 8 | map(endLine));
}

uint8_t EgaInfoAfterModeSet(const AdapterTraits& a, uint8_t egaInfo, uint8_t mode, bool memoryKept) {
  // The VGA takes the monitor kind from the mode; an EGA has the monitor it was built with.
  bool monoMonitor = a.monoMonitor || (a.vgaServices && IsMonoMode(mode));
  uint8_t info = uint8_t(egaInfo & egainfo::CursorEmulationOff) | egainfo::Memory256K;
  if (monoMonitor) info |= egainfo::MonoMonitor;
  if (!EgaActive(a.adapter, mode)) info |= egainfo::Inactive;
  if (memoryKept) info |= egainfo::MemoryKept;
  return info;
}

uint8_t VgaFlagsAfterModeSet(uint8_t vgaFlags, uint8_t mode) {
  uint8_t flags = uint8_t(vgaFlags & ~vgaflags::MonoMonitor);
  return IsMonoMode(mode) ? uint8_t(flags | vgaflags::MonoMonitor) : flags;
}

uint16_t EquipmentAfterModeSet(uint16_t equipment, uint8_t mode) {
  uint16_t video = IsMonoMode(mode) ? equipment::Mono80 : equipment::Colour80;
  return uint16_t((equipment & ~equipment::VideoMask) | video);
}

uint8_t PowerOnMode(const AdapterTraits& a, uint8_t requested) {
  if (requested == 0 || !Accepts(a, requested)) return a.ownMode;
  uint8_t mode = CanonicalMode(requested);
  return FindMode(mode)->text ? mode : a.ownMode;
}

uint8_t PowerOnRows(const AdapterTraits& a, uint8_t mode, uint8_t requested) {
  bool tall = requested == 43 || requested == 50;
  bool fits = requested <= a.maxRows && EgaActive(a.adapter, mode) && (a.fonts & font::Height8);
  return tall && fits ? requested : StandardRows;
}

}  // namespace bios::video
