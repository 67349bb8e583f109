#pragma once
#include <array>
#include <cstdint>

#include "platform/machine/config.h"

// The display adapters a machine can be built with, the displays they drive and the video modes
// they accept. Everything the video BIOS does differently per adapter is read from these tables.
namespace bios::video {

constexpr uint8_t ModeGreyText = 0x02;  // 80x25 with the colour burst off: shown here as mode 3
constexpr uint8_t ModeColourText = 0x03;
constexpr uint8_t ModeMonoText = 0x07;
constexpr uint8_t ModeMonoGraphics = 0x0F;
constexpr uint8_t KeepMemoryBit = 0x80;  // in a requested mode number (EGA and later): don't clear

constexpr uint16_t MonoSegment = 0xB000;
constexpr uint16_t ColourSegment = 0xB800;
constexpr uint8_t StandardRows = 25;
constexpr uint8_t MaxPages = 8;  // the data area keeps eight cursor positions

// The hardware that shows a mode. An EGA shares the machine with a second display of the other
// kind: a colour EGA with an MDA, a monochrome EGA with a CGA. A mode of that other kind is
// shown by the second adapter, and the EGA sits inactive meanwhile.
enum class Display : uint8_t { Mda, Cga, Ega, Mcga, Vga };

struct DisplayTraits {
  Display display;
  uint32_t textBytes;      // text memory at the mode's segment
  uint16_t textScanLines;  // of its text modes; the VGA's are chosen by INT 10h 12h/BL=30h
  bool emulatesCursor;     // maps CGA-style cursor shapes onto its taller character cells
  bool hasDisplayEnd;      // has the vertical display end register (12h, bit 8 in 07h)
};

inline constexpr DisplayTraits MdaDisplay{Display::Mda, 0x1000, 350, false, false};
inline constexpr DisplayTraits CgaDisplay{Display::Cga, 0x4000, 200, false, false};
inline constexpr DisplayTraits EgaDisplay{Display::Ega, 0x8000, 350, true, true};
inline constexpr DisplayTraits McgaDisplay{Display::Mcga, 0x8000, 400, true, false};
inline constexpr DisplayTraits VgaDisplay{Display::Vga, 0x8000, 400, true, true};

// Character heights of the ROM text fonts, as a set.
namespace font {
constexpr uint8_t Height8 = 0x01;
constexpr uint8_t Height14 = 0x02;
constexpr uint8_t Height16 = 0x04;

constexpr uint8_t Bit(uint8_t height) {
  switch (height) {
    case 8: return Height8;
    case 14: return Height14;
    case 16: return Height16;
    default: return 0;
  }
}
}  // namespace font

constexpr uint32_t ModeBit(uint8_t mode) {
  return 1u << mode;
}
constexpr uint32_t CgaModes = ModeBit(0x02) | ModeBit(0x03) | ModeBit(0x04) | ModeBit(0x05) | ModeBit(0x06);
constexpr uint32_t EgaColourModes = ModeBit(0x0D) | ModeBit(0x0E) | ModeBit(0x10);
constexpr uint32_t McgaModes = ModeBit(0x11) | ModeBit(0x13);
constexpr uint32_t VgaModes = ModeBit(0x0D) | ModeBit(0x0E) | ModeBit(0x0F) | ModeBit(0x10) | ModeBit(0x11) |
                              ModeBit(0x12) | ModeBit(0x13);

// The EGA's configuration switches (0040:0088 bits 0-3, CL of 1200h/BL=10h): which display is
// primary, and so which mode the machine starts in.
namespace switches {
constexpr uint8_t MdaPrimaryEgaEnhanced = 0x03;  // colour EGA secondary
constexpr uint8_t CgaPrimaryEgaMono = 0x05;      // CGA 80x25 primary, monochrome EGA secondary
constexpr uint8_t EgaEnhancedPrimary = 0x09;     // colour EGA on an enhanced display, MDA secondary
constexpr uint8_t EgaMonoPrimary = 0x0B;         // monochrome EGA primary, CGA 80x25 secondary
}  // namespace switches

struct AdapterTraits {
  machine::Adapter adapter;
  uint8_t ownMode;                 // the power-on mode when the configuration names none
  uint8_t maxRows = StandardRows;  // 25, 43 or 50
  uint32_t modes = 0;              // ModeBit(n): mode n is accepted
  bool keepsRows = false;          // keeps rows-1 and character height at 0040:0084/0085
  bool egaInformation = false;     // answers 1200h/BL=10h; keeps 0040:0087/0088
  bool monoMonitor = false;        // an EGA on a monochrome display (a VGA's follows the mode)
  bool vgaServices = false;        // answers 1200h/BL=32h and 1A00h; keeps 0040:0089/008A
  bool stateSave = false;          // answers 1Ch
  bool vgaAlternates = false;      // answers 1200h/BL=30h (scan lines) and BL=34h (cursor emulation)
  bool keepMemoryBit = false;      // honours bit 7 of a requested mode
  uint8_t fonts = 0;               // font:: heights that INT 10h 11h loads
  uint8_t colourSwitches = 0;      // the EGA switches when a colour mode is primary
  uint8_t monoSwitches = 0;        // ... when mode 7 is
};

inline constexpr std::array<AdapterTraits, 6> Adapters{{
    {.adapter = machine::Adapter::Mda, .ownMode = ModeMonoText, .modes = ModeBit(ModeMonoText)},
    {.adapter = machine::Adapter::Cga, .ownMode = ModeColourText, .modes = CgaModes},
    {.adapter = machine::Adapter::Ega,
     .ownMode = ModeColourText,
     .maxRows = 43,
     .modes = CgaModes | EgaColourModes | ModeBit(ModeMonoText),
     .keepsRows = true,
     .egaInformation = true,
     .keepMemoryBit = true,
     .fonts = font::Height8 | font::Height14,
     .colourSwitches = switches::EgaEnhancedPrimary,
     .monoSwitches = switches::MdaPrimaryEgaEnhanced},
    {.adapter = machine::Adapter::EgaMono,
     .ownMode = ModeMonoText,
     .maxRows = 43,
     .modes = CgaModes | ModeBit(ModeMonoText) | ModeBit(ModeMonoGraphics),
     .keepsRows = true,
     .egaInformation = true,
     .monoMonitor = true,
     .keepMemoryBit = true,
     .fonts = font::Height8 | font::Height14,
     .colourSwitches = switches::CgaPrimaryEgaMono,
     .monoSwitches = switches::EgaMonoPrimary},
    {.adapter = machine::Adapter::Mcga,
     .ownMode = ModeColourText,
     .modes = CgaModes | McgaModes,
     .keepsRows = true,
     .vgaServices = true,
     .keepMemoryBit = true},
    {.adapter = machine::Adapter::Vga,
     .ownMode = ModeColourText,
     .maxRows = 50,
     .modes = CgaModes | ModeBit(ModeMonoText) | VgaModes,
     .keepsRows = true,
     .egaInformation = true,
     .vgaServices = true,
     .stateSave = true,
     .vgaAlternates = true,
     .keepMemoryBit = true,
     .fonts = font::Height8 | font::Height14 | font::Height16,
     .colourSwitches = switches::EgaEnhancedPrimary,
     .monoSwitches = switches::EgaMonoPrimary},
}};

constexpr const AdapterTraits& TraitsOf(machine::Adapter a) {
  for (const AdapterTraits& t : Adapters) {
    if (t.adapter == a) return t;
  }
  return Adapters.back();
}

// What a mode is, whatever adapter shows it. Text modes take their scan lines and rows from the
// display and the font; graphics modes have their own.
struct ModeTraits {
  uint8_t mode;
  bool text;
  bool mono;
  uint8_t columns;
  uint16_t pageBytes;   // graphics modes: the size of the picture in memory
  uint16_t scanLines;   // graphics modes
  uint8_t charHeight;   // graphics modes: the font the BIOS would draw characters with
  uint8_t modeControl;  // 0040:0065, the CGA/MDA mode register; 0: a mode they lack, left alone
  uint8_t palette;      // 0040:0066, the CGA colour register
};

inline constexpr std::array<ModeTraits, 12> Modes{{
    {0x03, true, false, 80, 0, 0, 0, 0x29, 0x30},
    {0x04, false, false, 40, 0x4000, 200, 8, 0x2A, 0x30},
    {0x05, false, false, 40, 0x4000, 200, 8, 0x2E, 0x30},
    {0x06, false, false, 80, 0x4000, 200, 8, 0x1E, 0x3F},
    {0x07, true, true, 80, 0, 0, 0, 0x29, 0x30},
    {0x0D, false, false, 40, 0x2000, 200, 8, 0, 0},
    {0x0E, false, false, 80, 0x4000, 200, 8, 0, 0},
    {0x0F, false, true, 80, 0x8000, 350, 14, 0, 0},
    {0x10, false, false, 80, 0x8000, 350, 14, 0, 0},
    {0x11, false, false, 80, 0xA000, 480, 16, 0, 0},
    {0x12, false, false, 80, 0xA000, 480, 16, 0, 0},
    {0x13, false, false, 40, 0xFA00, 200, 8, 0, 0},
}};

// Mode 2 is kept as mode 3: this machine's screen has no colour burst to turn off.
constexpr uint8_t CanonicalMode(uint8_t mode) {
  return mode == ModeGreyText ? ModeColourText : mode;
}

// The traits of a mode; modes outside the table (the 40-column text modes among them) are
// nullptr, and no adapter accepts them here.
constexpr const ModeTraits* FindMode(uint8_t mode) {
  for (const ModeTraits& t : Modes) {
    if (t.mode == mode) return &t;
  }
  return nullptr;
}

constexpr bool Accepts(const AdapterTraits& a, uint8_t mode) {
  return mode < 32 && (a.modes & ModeBit(mode)) && FindMode(CanonicalMode(mode)) != nullptr;
}

constexpr bool IsMonoMode(uint8_t mode) {
  return mode == ModeMonoText || mode == ModeMonoGraphics;
}

// The display that shows a mode on an adapter.
constexpr const DisplayTraits& DisplayFor(machine::Adapter a, uint8_t mode) {
  switch (a) {
    case machine::Adapter::Mda: return MdaDisplay;
    case machine::Adapter::Cga: return CgaDisplay;
    case machine::Adapter::Ega: return IsMonoMode(mode) ? MdaDisplay : EgaDisplay;
    case machine::Adapter::EgaMono: return IsMonoMode(mode) ? EgaDisplay : CgaDisplay;
    case machine::Adapter::Mcga: return McgaDisplay;
    case machine::Adapter::Vga: return VgaDisplay;
  }
  return VgaDisplay;
}

// The EGA or VGA is the active display only while it shows the mode itself.
constexpr bool EgaActive(machine::Adapter a, uint8_t mode) {
  Display d = DisplayFor(a, mode).display;
  return d == Display::Ega || d == Display::Vga;
}

// Where a text mode's pages lie.
constexpr uint16_t TextSegmentOf(uint8_t mode) {
  return IsMonoMode(mode) ? MonoSegment : ColourSegment;
}

}  // namespace bios::video
