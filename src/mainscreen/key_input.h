#pragma once

namespace morvel {

class Morvel;

constexpr char EnterKey = 13;
constexpr char EscKey = 27;
constexpr char BackspaceKey = 8;

// One key into LastKey: a character, or the scan code of an extended key with ExtendedKey set.
void ReadKeyStroke(Morvel& m);

// The one-line editor of every dialog, at the cursor; result in InputText, LastKey holds ENTER
// or ESC on return.
void LineInput(Morvel& m);

}  // namespace morvel
