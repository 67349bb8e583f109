#pragma once
#include <cstdint>

namespace rt {

#pragma pack(push, 1)
// The console unit's state, in the program's data segment so that a resident program's console
// survives between its pop-ups and swaps with its image.
struct ConsoleState {
  uint8_t windowLeft;  // the text window, absolute and 1-based
  uint8_t windowTop;
  uint8_t windowRight;
  uint8_t windowBottom;
  uint8_t textAttr;
  uint8_t retraceWait;  // 1: wait for a retrace before each cell (the screen layer sets it on a CGA)
  uint8_t pendingScan;  // ReadKey delivered 0; this scan code comes next
  uint8_t hasPendingScan;
  uint8_t columns;  // the screen when the console started
  uint8_t rows;
  uint16_t videoSegment;
};
#pragma pack(pop)
static_assert(sizeof(ConsoleState) == 12);

}  // namespace rt
