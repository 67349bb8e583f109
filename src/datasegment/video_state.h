#pragma once
#include <cstdint>

#include "platform/machine/far_ptr.h"

namespace morvel {

enum class DisplayKind : uint8_t { Monochrome = 0, Cga = 1, Ega = 2, Mcga = 3, Vga = 4 };

#pragma pack(push, 1)
// The screen as DetectVideo found it at program start; never refreshed afterwards.
struct VideoState {
  uint16_t videoSegment;
  uint8_t screenColumns;
  uint8_t screenRows;
  uint8_t activePage;
  uint8_t videoMode;
  DisplayKind displayType;
  uint8_t retraceWait;
  machine::FarPtr mainScreenSave;  // the whole screen under one visit of the main screen
};
#pragma pack(pop)

}  // namespace morvel
