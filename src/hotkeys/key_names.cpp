#include "hotkeys/key_names.h"

#include <array>

#include "platform/bios/bda.h"

namespace hotkeys {

namespace {

namespace shift = bios::bda::shift;
namespace scan = bios::keyboard::scan;

constexpr std::array<ShiftKey, 4> ShiftKeys = {{
    {shift::RightShift, scan::RightShift, "Right Shift-", "Right Shift", "-Right Shift"},
    {shift::LeftShift, scan::LeftShift, "Left Shift-", "Left Shift", "-Left Shift"},
    {shift::Ctrl, scan::Ctrl, "CTRL-", "CTRL", "-CTRL"},
    {shift::Alt, scan::Alt, "ALT-", "ALT", "-ALT"},
}};

// Indexed by scan code minus 1. Codes 55h and 56h have no key of their own.
// clang-format off
constexpr std::array<std::string_view, LastNamedScan> KeyNames = {
    "ESC", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "BACKSPACE", "TAB",   // 01h-0Fh
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "ENTER", "CTRL",            // 10h-1Dh
    "A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "SINGLE QUOTE", "`",                   // 1Eh-29h
    "LEFT SHIFT", "\\", "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/", "RIGHT SHIFT",     // 2Ah-36h
    "PRT SCRN", "ALT", "SPACE", "CAPS LOCK",                                                 // 37h-3Ah
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",                             // 3Bh-44h
    "NUM LOCK", "SCROLL LOCK", "HOME", "UP ARROW", "PAGE UP", "MINUS", "LEFT ARROW",         // 45h-4Bh
    "CENTER", "RIGHT ARROW", "PLUS", "END", "DOWN ARROW", "PAGE DOWN", "INSERT", "DELETE",  // 4Ch-53h
    "SYS REQ", "NOT USED", "NOT USED", "F11", "F12",                                         // 54h-58h
};
// clang-format on
static_assert(KeyNames[EnterScan - 1] == "ENTER" && KeyNames[LastNamedScan - 1] == "F12");

}  // namespace

const ShiftKey* ShiftKeyOf(uint8_t flags) {
  for (const ShiftKey& key : ShiftKeys) {
    if (key.bit == flags) return &key;
  }
  return nullptr;
}

std::string_view KeyName(uint8_t scan) {
  if (scan < FirstNamedScan || scan > LastNamedScan) return {};
  return KeyNames[scan - FirstNamedScan];
}

}  // namespace hotkeys
