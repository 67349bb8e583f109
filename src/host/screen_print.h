#pragma once
#include <string>

#include "platform/machine/machine.h"

namespace host {

// The headless screen print: each row's characters in UTF-8 with trailing spaces removed; with
// attrs, then one line per row of two hex digits per cell; then a line holding exactly "--".
std::string PrintScreen(const machine::Machine& m, bool attrs);

}  // namespace host
