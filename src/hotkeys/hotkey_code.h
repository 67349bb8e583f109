#pragma once
// The PopupHotkey code of a sequence: the shift mask MORVEL compares with the keyboard flag
// byte in the high byte, the scan code of the key pressed last in the low byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hotkeys {

// A sequence as the dialog leaves it: the first key's flag bit; the second key's value (a flag
// bit, or a scan code); the third key's value (a scan code, or ENTER for a two-key sequence).
// A second shift key of a two-key sequence is already replaced by its scan code, and so is a
// third shift key. The second key's kind is kept apart, since the keys 1, 3, 7 and ESC have
// scan codes that equal shift bits.
struct Sequence {
  uint8_t first = 0;
  uint8_t second = 0;
  bool secondIsShift = false;
  uint8_t third = 0;

  bool TwoKeys() const;
};

// Two keys: first x 256 + second. Three keys: first x 256 + second x 256 + third.
uint16_t HotkeyCode(const Sequence& s);

// The code as four upper-case hexadecimal digits, most significant first.
std::string HexCode(uint16_t code);

// Why MORVEL could never pop up on the sequence as it was meant, as one line for the user; none
// when it can. A code must hold one or more shift bits and nothing else in its high byte and a
// scan code of 01h to 58h in its low byte: a first key that is no shift key (ESC at the first
// prompt) leaves no shift bit; an ordinary second key before a third adds its scan code to the
// mask; the same shift key twice before a third carries into the next bit (CTRL, CTRL, Q would
// make ALT-Q); and a key read with a code beyond the table can never be matched.
std::optional<std::string_view> Refusal(const Sequence& s);

}  // namespace hotkeys
