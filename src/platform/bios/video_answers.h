#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "platform/bios/video_adapters.h"
#include "platform/machine/memory.h"

// The video BIOS's decisions as functions of values: what each identification call answers, how
// large a page is, which cursor shape the controller gets. The INT 10h handler only gathers the
// values (the data area, the registers) and applies the results.
namespace bios::video {

// 0040:0087, the EGA's own state
namespace egainfo {
constexpr uint8_t CursorEmulationOff = 0x01;
constexpr uint8_t MonoMonitor = 0x02;
constexpr uint8_t Inactive = 0x08;  // the second display shows the current mode
constexpr uint8_t MemoryShift = 5;  // bits 5-6: video memory in 64K steps, less one
constexpr uint8_t MemoryMask = 0x03;
constexpr uint8_t Memory256K = 0x03 << MemoryShift;
constexpr uint8_t MemoryKept = 0x80;  // the last mode set left video memory as it was
}  // namespace egainfo

// 0040:0088
namespace egaswitches {
constexpr uint8_t SwitchMask = 0x0F;
constexpr uint8_t FeatureShift = 4;
}  // namespace egaswitches

// 0040:0089, the VGA's (and MCGA's) flags
namespace vgaflags {
constexpr uint8_t VgaActive = 0x01;
constexpr uint8_t MonoMonitor = 0x04;
constexpr uint8_t Lines400 = 0x10;
constexpr uint8_t Lines200 = 0x80;
constexpr uint8_t LinesMask = Lines400 | Lines200;  // neither: 350 lines
}  // namespace vgaflags

// Bits 4-5 of the equipment word: the display the machine starts with.
namespace equipment {
constexpr uint16_t VideoMask = 0x0030;
constexpr uint16_t Colour80 = 0x0020;
constexpr uint16_t Mono80 = 0x0030;
}  // namespace equipment

// The display combination codes of 1A00h.
namespace dcc {
constexpr uint8_t None = 0x00;
constexpr uint8_t VgaMono = 0x07;
constexpr uint8_t VgaColour = 0x08;
constexpr uint8_t McgaColour = 0x0B;
constexpr uint8_t McgaMono = 0x0C;
}  // namespace dcc

struct DisplayPair {
  uint8_t active;
  uint8_t alternate;
};
// The combinations this machine can be, indexed by 0040:008A.
inline constexpr std::array<DisplayPair, 4> DisplayCombinations{{
    {dcc::VgaColour, dcc::None},
    {dcc::VgaMono, dcc::None},
    {dcc::McgaColour, dcc::None},
    {dcc::McgaMono, dcc::None},
}};
uint8_t CombinationIndex(Display d, bool mono);

// The video part of the data area, as the handler reads it at each call.
struct VideoState {
  uint8_t mode = 0;
  uint16_t columns = 0;
  uint16_t pageBytes = 0;
  uint16_t pageStart = 0;
  std::array<uint16_t, MaxPages> cursors{};  // column in the low byte, row in the high byte
  uint16_t cursorShape = 0;                  // start line in the high byte, end line in the low
  uint8_t activePage = 0;
  uint16_t crtcPort = 0;
  uint8_t rowsMinusOne = 0;
  uint16_t charHeight = 0;
  uint8_t egaInfo = 0;
  uint8_t egaSwitches = 0;
  uint8_t vgaFlags = 0;
  uint8_t combination = 0;
};
VideoState ReadVideoState(const machine::Memory& mem);

// --- What the identification calls answer ---

struct ModeAnswer {  // 0Fh: AL, AH, BH
  uint8_t mode;
  uint8_t columns;
  uint8_t page;
};
ModeAnswer CurrentMode(const AdapterTraits& a, const VideoState& s);

// 1C00h: BX, the save buffer for the states of CX in 64-byte blocks.
std::optional<uint16_t> StateBufferBlocks(const AdapterTraits& a, uint16_t states);

struct EgaAnswer {  // 1200h/BL=10h: BH, BL, CH, CL
  uint8_t monitor;  // 0 colour, 1 monochrome
  uint8_t memory;   // 0 = 64K ... 3 = 256K
  uint8_t features;
  uint8_t switches;
};
std::optional<EgaAnswer> EgaInformation(const AdapterTraits& a, const VideoState& s);

// 1A00h: BL, BH.
std::optional<DisplayPair> DisplayCombination(const AdapterTraits& a, const VideoState& s);

struct FontAnswer {  // 1130h: CX, DL
  uint16_t charHeight;
  uint8_t rowsMinusOne;
};
std::optional<FontAnswer> FontInformation(const AdapterTraits& a, const VideoState& s);

// --- Geometry ---

// A text page's bytes, rounded up to whole 4K blocks as the pages lie in memory.
uint16_t TextPageBytes(uint8_t columns, uint8_t rows);
uint8_t ScreenRows(const AdapterTraits& a, const VideoState& s);
uint8_t CharHeight(const AdapterTraits& a, const VideoState& s);
uint8_t PageCount(const AdapterTraits& a, const VideoState& s);
// The scan lines a text mode is shown with.
uint16_t TextScanLines(const AdapterTraits& a, uint8_t mode, uint8_t vgaFlags);

// The shape the BIOS keeps for a fresh mode.
uint16_t DefaultCursorShape(bool mono, uint8_t charHeight);
// What the controller gets for a shape given in an 8-line cell when the cell is taller: lines in
// the cell's lower half keep their distance from its bottom (less the bottom line the taller
// fonts leave blank), lines in the upper half keep their place.
uint16_t EmulatedCursorShape(uint16_t shape, uint8_t charHeight);

// --- The data area after a mode set ---

// 0040:0087: the cursor emulation choice stays, the rest follows the mode.
uint8_t EgaInfoAfterModeSet(const AdapterTraits& a, uint8_t egaInfo, uint8_t mode, bool memoryKept);
// 0040:0089: the scan-line choice stays; the monitor follows the mode.
uint8_t VgaFlagsAfterModeSet(uint8_t vgaFlags, uint8_t mode);
// Bits 4-5 of the equipment word follow the kind of display the mode is shown on.
uint16_t EquipmentAfterModeSet(uint16_t equipment, uint8_t mode);

// The mode and rows the machine starts with: the configured ones where the adapter has them.
uint8_t PowerOnMode(const AdapterTraits& a, uint8_t requested);
uint8_t PowerOnRows(const AdapterTraits& a, uint8_t mode, uint8_t requested);

}  // namespace bios::video
