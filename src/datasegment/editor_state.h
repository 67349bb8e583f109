#pragma once
#include <cstdint>

#include "platform/runtime/strings.h"

namespace morvel {

// A table row is a date, a space and a text of 69 characters: 80 in all. (Cut to 79, editing a
// full-length event would lose its last character.)
constexpr int EditLineLength = 80;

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
