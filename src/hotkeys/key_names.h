#pragma once
// The keys of a hot-key sequence as the set-up dialog names them: the four shift keys, known by
// their bits in the BIOS keyboard flag byte, and the key-name table of the scan codes.
#include <cstdint>
#include <string_view>

#include "platform/bios/scan_codes.h"

namespace hotkeys {

constexpr uint8_t EnterScan = bios::keyboard::scan::Enter;
constexpr uint8_t FirstNamedScan = bios::keyboard::scan::Escape;
constexpr uint8_t LastNamedScan = bios::keyboard::scan::F12;

// A shift key: its bit in 0040:0017, its scan code, and its label as the first, second and
// third key of a sequence.
struct ShiftKey {
  uint8_t bit;
  uint8_t scan;
  std::string_view asFirst;
  std::string_view asSecond;
  std::string_view asThird;
};

// The shift key whose bit the value is, exactly; none for 0 or a combination of bits.
const ShiftKey* ShiftKeyOf(uint8_t flags);
inline bool IsShiftBit(uint8_t flags) {
  return ShiftKeyOf(flags) != nullptr;
}

// The name of a scan code, 01h to 58h; empty for any other code.
std::string_view KeyName(uint8_t scan);

}  // namespace hotkeys
