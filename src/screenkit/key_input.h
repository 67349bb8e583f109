#pragma once
#include <cstddef>

namespace morvel {

class Morvel;

constexpr char EnterKey = 13;
constexpr char EscKey = 27;
constexpr char BackspaceKey = 8;

// One key into LastKey: a character, or the scan code of an extended key with ExtendedKey set.
void ReadKeyStroke(Morvel& m);

// The most an answer holds: the whole of InputText.
constexpr size_t LongestAnswer = 80;

// The one-line editor of every dialog, at the cursor; result in InputText, LastKey holds ENTER
// or ESC on return. The answer's field runs from the cursor to the column before the window's
// right edge, so that no answer runs over a dialog's frame. An answer is as long as its field
// holds, or up to longest characters where the caller asks for more: its end then scrolls
// inside the field.
void LineInput(Morvel& m, size_t longest = 0);

}  // namespace morvel
