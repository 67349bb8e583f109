#pragma once
#include <string>

#include "host/terminal/frame.h"
#include "platform/machine/machine.h"

namespace host {

// The headless screen print: each row's characters in UTF-8 with trailing spaces removed; with
// attrs, then one line per row of two hex digits per cell; then a line holding exactly "--".
std::string PrintScreen(const machine::Machine& m, bool attrs);

// What a DOS user would still see on the screen once the program has ended: the rows from the
// top down to the last one that holds a character, each in UTF-8 with trailing spaces removed
// and ended by a line feed. Empty for a blank screen and for a graphics mode.
std::string ScreenLeftBehind(const Frame& frame);

}  // namespace host
