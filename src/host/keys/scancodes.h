#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A key of the PC's US keyboard, numbered by its make code in scan code set 1, the codes the
// keyboard sends to port 60h. A grey key (the cursor and editing block, right Ctrl, right Alt)
// carries its E0 prefix in the high byte. Each row of the main block runs consecutively.
// clang-format off
enum class Key : uint16_t {
  None = 0x00,  // no key: a typed character that no key of the US layout gives
  Esc = 0x01,
  Digit1 = 0x02, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
  Minus = 0x0C, Equals = 0x0D, Backspace = 0x0E, Tab = 0x0F,
  Q = 0x10, W, E, R, T, Y, U, I, O, P,
  LeftBracket = 0x1A, RightBracket = 0x1B, Enter = 0x1C, LeftCtrl = 0x1D,
  A = 0x1E, S, D, F, G, H, J, K, L,
  Semicolon = 0x27, Apostrophe = 0x28, Backquote = 0x29, LeftShift = 0x2A, Backslash = 0x2B,
  Z = 0x2C, X, C, V, B, N, M,
  Comma = 0x33, Period = 0x34, Slash = 0x35, RightShift = 0x36,
  LeftAlt = 0x38, Space = 0x39,
  F1 = 0x3B, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  F11 = 0x57, F12 = 0x58,
  RightCtrl = 0xE01D, RightAlt = 0xE038,
  Home = 0xE047, Up = 0xE048, PageUp = 0xE049, Left = 0xE04B, Right = 0xE04D, End = 0xE04F,
  Down = 0xE050, PageDown = 0xE051, Insert = 0xE052, Delete = 0xE053,
};
// clang-format on

constexpr uint8_t ExtendedPrefix = 0xE0;
constexpr uint8_t BreakBit = 0x80;  // a key's break code is its make code with bit 7 set

// The bytes the keyboard sends when the key goes down and when it comes up (E0 first for a
// grey key). Key::None has none.
std::vector<uint8_t> MakeCode(Key key);
std::vector<uint8_t> BreakCode(Key key);

// The key script's names for the keys that type no character, and SPACE: ESC ENTER TAB BKSP
// SPACE UP DOWN LEFT RIGHT PGUP PGDN HOME END INS DEL F1 .. F12 (upper case).
std::optional<Key> NamedKey(std::string_view upperName);
std::optional<std::string_view> KeyName(Key key);

// The six keys whose state the BIOS keeps in its shift flags rather than in its buffer.
bool IsModifier(Key key);

// The modifiers held with a key, as far as a PC sees them.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool operator==(const Modifiers&) const = default;
};

enum class KeyAction : uint8_t {
  Press,    // the key goes down (and stays down until its Release)
  Release,  // the key comes up
  Tap,      // down and up again: what a terminal without release reports gives
};

// One key as the host has decoded it.
struct KeyEvent {
  Key key = Key::None;
  Modifiers mods{};  // what must be held for the guest to see this key; ignored for a modifier key
  KeyAction action = KeyAction::Tap;
  uint8_t text = 0;     // with Key::None: the character typed, in code page 437
  bool pasted = false;  // typed by a paste rather than by a key
  // The character typed, where key, mods and text do not tell it: one code page 437 lacks
  // (Key::None, text 0: the guest is given nothing for it), or the shifted character of a
  // layout other than the US one. 0 otherwise.
  char32_t codepoint = 0;
  bool keypad = false;  // a key of the numeric keypad, as the kitty protocol reports it
  // The lock states the kitty protocol reported with the key.
  bool capsLock = false;
  bool numLock = false;
  bool operator==(const KeyEvent&) const = default;
};

// The key and shift state that type c on the US layout (Space for ' ', Shift for 'A' and '!');
// nothing for control codes and for bytes above 7Eh.
std::optional<KeyEvent> KeyForCharacter(char c);
// The character the key types on the US layout, unshifted or shifted; nothing for a key that
// types none (Enter, Tab and the other named keys but the space bar).
std::optional<char> CharacterOf(Key key, bool shifted);

// A Unicode scalar value that is text: not a control, not a surrogate, not private use.
bool IsTextCharacter(char32_t c);
// A typed character beyond ASCII (c of A0h and above): Key::None with its code page 437 byte, or
// with the character alone (text 0) where code page 437 lacks it.
KeyEvent KeyForText(char32_t c);
// A character the guest cannot be given, since code page 437 lacks it: the host rings the bell
// for it and drops it, as a keyboard driver does for a key it has no character for.
bool LacksCode(const KeyEvent& event);

// How a PC types a character that no key of its layout gives: Alt held, the character's code
// in decimal on the numeric keypad, Alt let go. The BIOS builds the code from the digits and
// stores it, with scan code 0, when Alt comes up. The bytes of code (1 to FFh): Alt's make, each
// digit's make and break, Alt's break.
std::vector<uint8_t> AltKeypadBytes(uint8_t code);

// For messages and test output: "CTRL-UP", "+LSHIFT", "-RALT", "SHIFT-A", "TEXT-82".
std::string ToString(const KeyEvent& event);
std::ostream& operator<<(std::ostream& out, const KeyEvent& event);

// The modifier keys the guest has been sent make codes for and not yet their break codes:
// what the BIOS shift flags say.
struct ModifierState {
  bool leftShift = false, rightShift = false;
  bool leftCtrl = false, rightCtrl = false;
  bool leftAlt = false, rightAlt = false;

  bool Shift() const { return leftShift || rightShift; }
  bool Ctrl() const { return leftCtrl || rightCtrl; }
  bool Alt() const { return leftAlt || rightAlt; }
  bool Any() const { return Shift() || Ctrl() || Alt(); }
  bool IsDown(Key modifier) const;
  // The modifier key went down (or up); other keys leave the state alone.
  void Apply(Key modifier, bool down);
  bool operator==(const ModifierState&) const = default;
};

// A group of bytes sent to port 60h together, then a pause before the next group may follow.
struct ScanStep {
  std::vector<uint8_t> bytes{};
  uint32_t pauseTicksAfter = 0;
  bool operator==(const ScanStep&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ScanStep& step);

// One timer tick between a change of the shift state and the next group, so that a program
// polling the shift flags sees each state.
constexpr uint32_t PaceTicks = 1;

// The scan codes of one key event. Around a key whose modifiers are not all held, the missing
// ones (left Ctrl, left Alt, left Shift) are pressed before it and released after it, each in a
// group of its own, paced. A modifier key's own press or release updates held; synthesised
// modifiers leave it as it was. A release needs no modifiers.
//
// A character of code page 437 beyond ASCII (Key::None with its byte) goes as AltKeypadBytes, in
// one group without a pause: the BIOS takes the bytes one keyboard interrupt at a time, so a
// program that polls the shift flags still sees Alt go down and up, and no program waits to see
// Alt held, since no key is meant by it. With an Alt held down already, the digits would become
// part of that Alt's own code: the character then has no code, as Alt with any key that types
// one has none on the PC, and gives nothing. So does its release, and a character code page 437
// lacks.
std::vector<ScanStep> ToScanCodes(const KeyEvent& event, ModifierState& held);

}  // namespace host
