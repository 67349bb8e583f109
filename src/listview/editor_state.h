#pragma once
#include <cstdint>

#include "platform/runtime/strings.h"

namespace morvel {

constexpr int EditLineLength = 79;

#pragma pack(push, 1)
// The full-screen editor's values; meaningful during one call of EditEvents.
struct EditorState {
  rt::Str<EditLineLength> EditLine;  // the row last drawn or edited: the bar's row after a move
  int16_t BarSlot;                   // slot under the bar, from 1
  int16_t PageTop;                   // slots taken as the first and last of the page shown
  int16_t PageBottom;
  uint8_t Modified;  // an editing key was pressed: ESC rewrites the file
};
#pragma pack(pop)

}  // namespace morvel
