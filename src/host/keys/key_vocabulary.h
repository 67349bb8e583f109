#pragma once
#include <cstdint>
#include <optional>

#include "host/keys/scancodes.h"

namespace host {

// The terminal's names for the keys that are no text, read by the decoder and written by the
// shell's re-encoding alike, so that a key is added in one row.

// xterm's ;m modifier parameter and the kitty protocol's are both 1 + these bits; the kitty
// protocol's event type is 1 press, 2 repeat, 3 release.
constexpr uint32_t ShiftBit = 1, AltBit = 2, CtrlBit = 4, CapsLockBit = 64, NumLockBit = 128;
constexpr uint32_t RepeatEvent = 2, ReleaseEvent = 3;

// The kitty keyboard protocol's enhancement flags.
constexpr uint32_t KittyDisambiguate = 1;
constexpr uint32_t KittyReportEvents = 2;      // presses wait for their releases
constexpr uint32_t KittyReportAlternates = 4;  // the shifted key only: no base layout key is known
constexpr uint32_t KittyReportAllKeys = 8;
constexpr uint32_t KittyReportText = 16;
constexpr uint32_t KittyFlagsSupported = 31;

// A key's sequences. A key's first row is how it is sent; a later row of the same key is a form
// other terminals send it in, which is read but never written.
struct KeyCode {
  Key key;
  char letter = 0;          // CSI 1;m letter, or SS3 letter unmodified
  uint32_t tilde = 0;       // CSI n;m ~
  uint32_t kitty = 0;       // CSI n;m u, the kitty protocol's number for a key with neither
  bool cursor = false;      // SS3 unmodified only in the cursor keys' application mode
  bool kittyTilde = false;  // the kitty protocol sends CSI n ~: its letter reads as another report
};
inline constexpr KeyCode KeyCodes[] = {
    {.key = Key::Up, .letter = 'A', .cursor = true},
    {.key = Key::Down, .letter = 'B', .cursor = true},
    {.key = Key::Right, .letter = 'C', .cursor = true},
    {.key = Key::Left, .letter = 'D', .cursor = true},
    {.key = Key::Home, .letter = 'H', .tilde = 1, .cursor = true},
    {.key = Key::End, .letter = 'F', .tilde = 4, .cursor = true},
    {.key = Key::F1, .letter = 'P', .tilde = 11},  // the tilde numbers of F1-F4 are rxvt's
    {.key = Key::F2, .letter = 'Q', .tilde = 12},
    {.key = Key::F3, .letter = 'R', .tilde = 13, .kittyTilde = true},  // CSI R: a cursor position report
    {.key = Key::F4, .letter = 'S', .tilde = 14},
    {.key = Key::Insert, .tilde = 2},
    {.key = Key::Delete, .tilde = 3},
    {.key = Key::PageUp, .tilde = 5},
    {.key = Key::PageDown, .tilde = 6},
    {.key = Key::F5, .tilde = 15},
    {.key = Key::F6, .tilde = 17},
    {.key = Key::F7, .tilde = 18},
    {.key = Key::F8, .tilde = 19},
    {.key = Key::F9, .tilde = 20},
    {.key = Key::F10, .tilde = 21},
    {.key = Key::F11, .tilde = 23},
    {.key = Key::F12, .tilde = 24},
    {.key = Key::Enter, .kitty = 0x0D},
    {.key = Key::Tab, .kitty = 0x09},
    {.key = Key::Backspace, .kitty = 0x7F},
    {.key = Key::Esc, .kitty = 0x1B},
    {.key = Key::Home, .tilde = 7},  // rxvt's Home and End
    {.key = Key::End, .tilde = 8},
    {.key = Key::Backspace, .kitty = 0x08},  // the byte some terminals send for it
};

// The keypad's keys that type: the character each types ('\r' for its Enter), its
// application-mode SS3 letter and its kitty number.
struct KeypadCode {
  char character;
  char ss3;
  uint32_t kitty;
};
inline constexpr KeypadCode KeypadCodes[] = {
    {'0', 'p', 57399},  {'1', 'q', 57400}, {'2', 'r', 57401}, {'3', 's', 57402}, {'4', 't', 57403},
    {'5', 'u', 57404},  {'6', 'v', 57405}, {'7', 'w', 57406}, {'8', 'x', 57407}, {'9', 'y', 57408},
    {'.', 'n', 57409},  {'/', 'o', 57410}, {'*', 'j', 57411}, {'-', 'm', 57412}, {'+', 'k', 57413},
    {'\r', 'M', 57414}, {'=', 'X', 57415}, {',', 'l', 57416},
};

// Keys the kitty protocol numbers apart from their twins: the keypad's cursor keys with Num Lock
// off, and the modifiers pressed alone.
struct KittyCode {
  Key key;
  uint32_t kitty;
};
inline constexpr KittyCode KeypadMoveCodes[] = {
    {Key::Left, 57417},   {Key::Right, 57418},    {Key::Up, 57419},   {Key::Down, 57420},
    {Key::PageUp, 57421}, {Key::PageDown, 57422}, {Key::Home, 57423}, {Key::End, 57424},
    {Key::Insert, 57425}, {Key::Delete, 57426},
};
inline constexpr KittyCode ModifierCodes[] = {
    {Key::LeftShift, 57441},  {Key::LeftCtrl, 57442},  {Key::LeftAlt, 57443},
    {Key::RightShift, 57447}, {Key::RightCtrl, 57448}, {Key::RightAlt, 57449},
};

// How the key is sent: its first row; nothing for a key that is text.
const KeyCode* KeyCodeOf(Key key);
// The key of CSI or SS3 with this letter, of CSI n ~, of the kitty protocol's CSI n u (the
// keys above, not text).
std::optional<Key> LetterKey(char letter);
std::optional<Key> TildeKey(uint32_t number);
std::optional<Key> KittyKey(uint32_t number);
// The keypad's typing key of this character or kitty number.
const KeypadCode* KeypadCodeOf(char32_t character);
const KeypadCode* KeypadCodeOfKitty(uint32_t number);
// The kitty number of a key in a table of KittyCode, or the key of a number.
std::optional<uint32_t> KittyNumberOf(const auto& table, Key key) {
  for (const KittyCode& row : table) {
    if (row.key == key) return row.kitty;
  }
  return std::nullopt;
}
std::optional<Key> KittyKeyOf(const auto& table, uint32_t number) {
  for (const KittyCode& row : table) {
    if (row.kitty == number) return row.key;
  }
  return std::nullopt;
}

}  // namespace host
