#pragma once
// The keyboard as the set-up dialog reads it: the BIOS keyboard flag byte, looked at and
// written directly, and the INT 16h services.
#include <cstdint>

#include "platform/runtime/program.h"

namespace hotkeys {

uint8_t FlagByte(const rt::Program& p);
void SetFlagByte(const rt::Program& p, uint8_t flags);

// Whether the BIOS has the enhanced keyboard functions: function 12h must give the flag byte,
// and still do so once bit 5 of it has been flipped (a BIOS without the function leaves AL as
// it was, which may happen to match the byte once). The bit is flipped back afterwards.
bool EnhancedKeyboardTest(const rt::Program& p);

// INT 16h function 01h.
bool KeyWaiting(const rt::Program& p);
// A key as a word, scan code in the high byte, through function 10h or 00h; a word of 0 (what
// Ctrl-Break leaves) is read past.
uint16_t ReadKeyWord(const rt::Program& p, bool enhanced);

}  // namespace hotkeys
