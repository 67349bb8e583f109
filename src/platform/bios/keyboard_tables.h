#pragma once
#include <cstdint>
#include <optional>

#include "platform/bios/scan_codes.h"

// The BIOS keyboard handler's decoding, free of any machine: what a byte read from port 60h
// does to the shift and lock flags, and which (scan code, character) word a key stores in the
// ring buffer. The handler in keyboard_bios.cpp only moves these values in and out of the data
// area, so the tables and the flag logic are tested on their own.
namespace bios::keyboard {

// Characters the enhanced BIOS puts in a stored word to mark it.
constexpr uint8_t GreyMarker = 0xE0;  // a grey key: character E0h instead of 00h
// A combination the 84-key BIOS never delivered (Alt-Enter, Alt-Backspace, keypad 5...):
// stored with character F0h, returned with character 00h by the enhanced read functions and
// dropped by the old ones.
constexpr uint8_t EnhancedOnlyMarker = 0xF0;
constexpr uint8_t LastStandardScan = 0x84;  // the old read functions know no scan code above this

// The keyboard's bytes of the data area: 0040:0017, 0018, 0096 and the Alt-keypad byte 0019.
struct KeyboardState {
  uint8_t shift = 0;      // 0017h, bda::shift
  uint8_t shift2 = 0;     // 0018h, bda::shift2
  uint8_t flags3 = 0;     // 0096h, bda::kbd3
  uint8_t altKeypad = 0;  // 0019h: the character code typed so far with Alt held on the keypad
  bool operator==(const KeyboardState&) const = default;
};

// What the handler does with a byte, besides keeping the new state.
enum class KeyAction : uint8_t {
  None,         // a prefix, a shift or lock key, a release, or a combination without a code
  Store,        // put the word in the ring buffer
  CtrlBreak,    // empty the buffer, store 0000h, set the break flag, INT 1Bh
  PrintScreen,  // INT 05h, after the end of interrupt
  Pause,        // wait, after the end of interrupt, until the next key ends the pause
  Restart,      // Ctrl-Alt-Del (either Del key): the machine stops, after the end of interrupt
};

struct KeyboardStep {
  KeyboardState state;
  KeyAction action = KeyAction::None;
  uint16_t key = 0;  // for Store: scan code high, character low
};

// One byte from port 60h: the new flags and what to do.
KeyboardStep DecodeScanByte(const KeyboardState& state, uint8_t byte);

// The word a key stores, given the shift flags of 0040:0017 (shifts, Ctrl, Alt, the locks);
// nothing when the combination has no code. grey: the key came after an E0 prefix. Keypad
// digits under Alt build a character code instead and are not translated here.
std::optional<uint16_t> TranslateKey(uint8_t scan, bool grey, uint8_t shiftFlags);

// A stored word as INT 16h functions 00h/01h deliver it: grey keys as their keypad twins
// (character 00h, keypad Enter and / as the main keys), nothing for keys those functions never
// knew (scan codes above 84h, the F0h-marked combinations), which they drop from the buffer.
std::optional<uint16_t> ForStandardRead(uint16_t word);
// A stored word as functions 10h/11h deliver it: only the F0h marker becomes 00h.
uint16_t ForEnhancedRead(uint16_t word);

}  // namespace bios::keyboard
