#pragma once
#include <cstdint>

#include "platform/machine/far_ptr.h"

namespace morvel {

enum class DisplayKind : uint8_t { Monochrome = 0, Cga = 1, Ega = 2, Mcga = 3, Vga = 4 };

#pragma pack(push, 1)
// The screen as DetectVideo found it at program start; never refreshed afterwards.
struct VideoState {
  uint16_t VideoSegment;  // of the active text page
  uint8_t ScreenColumns;
  uint8_t ScreenRows;
  uint8_t ActivePage;
  uint8_t VideoMode;
  DisplayKind DisplayType;
  uint8_t RetraceWait;  // a CGA: every write into video memory waits for a retrace

  // Our own:
  machine::FarPtr mainScreenSave;  // the whole screen under one visit of the main screen
};
#pragma pack(pop)

}  // namespace morvel
