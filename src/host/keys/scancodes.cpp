#include "host/keys/scancodes.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string_view>
#include <utility>

#include "codepage/cp437.h"

namespace host {
namespace {

// The US layout: the characters of each key unshifted and shifted, in the same order as Keys.
constexpr std::string_view Unshifted = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ ";
constexpr std::string_view Shifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>? ";
// clang-format off
constexpr std::array<Key, 48> Keys = {
    Key::Backquote, Key::Digit1, Key::Digit2, Key::Digit3, Key::Digit4, Key::Digit5, Key::Digit6,
    Key::Digit7, Key::Digit8, Key::Digit9, Key::Digit0, Key::Minus, Key::Equals,
    Key::Q, Key::W, Key::E, Key::R, Key::T, Key::Y, Key::U, Key::I, Key::O, Key::P,
    Key::LeftBracket, Key::RightBracket, Key::Backslash,
    Key::A, Key::S, Key::D, Key::F, Key::G, Key::H, Key::J, Key::K, Key::L,
    Key::Semicolon, Key::Apostrophe,
    Key::Z, Key::X, Key::C, Key::V, Key::B, Key::N, Key::M, Key::Comma, Key::Period, Key::Slash,
    Key::Space,
};
// clang-format on
static_assert(Unshifted.size() == Keys.size() && Shifted.size() == Keys.size());

// The key script's names of the keys that type no character (and of the space bar).
// clang-format off
constexpr std::array<std::pair<std::string_view, Key>, 27> KeyNames = {{
    {"ESC", Key::Esc}, {"ENTER", Key::Enter}, {"TAB", Key::Tab}, {"BKSP", Key::Backspace},
    {"SPACE", Key::Space}, {"UP", Key::Up}, {"DOWN", Key::Down}, {"LEFT", Key::Left},
    {"RIGHT", Key::Right}, {"PGUP", Key::PageUp}, {"PGDN", Key::PageDown}, {"HOME", Key::Home},
    {"END", Key::End}, {"INS", Key::Insert}, {"DEL", Key::Delete},
    {"F1", Key::F1}, {"F2", Key::F2}, {"F3", Key::F3}, {"F4", Key::F4}, {"F5", Key::F5},
    {"F6", Key::F6}, {"F7", Key::F7}, {"F8", Key::F8}, {"F9", Key::F9}, {"F10", Key::F10},
    {"F11", Key::F11}, {"F12", Key::F12},
}};
constexpr std::array<std::pair<std::string_view, Key>, 6> ModifierNames = {{
    {"LSHIFT", Key::LeftShift}, {"RSHIFT", Key::RightShift}, {"LCTRL", Key::LeftCtrl},
    {"RCTRL", Key::RightCtrl}, {"LALT", Key::LeftAlt}, {"RALT", Key::RightAlt},
}};
// clang-format on

std::string DisplayName(Key key) {
  for (const auto& [name, k] : ModifierNames) {
    if (k == key) return std::string(name);
  }
  if (std::optional<std::string_view> name = KeyName(key)) return std::string(*name);
  for (size_t i = 0; i < Keys.size(); ++i) {
    if (Keys[i] == key) return std::string(1, char(std::toupper(Unshifted[i])));
  }
  return "?";
}

uint8_t CodeByte(Key key) {
  return uint8_t(uint16_t(key) & 0xFF);
}
bool IsGrey(Key key) {
  return (uint16_t(key) >> 8) == ExtendedPrefix;
}

ScanStep Group(std::vector<uint8_t> bytes, uint32_t pause) {
  return {std::move(bytes), pause};
}

// The numeric keypad's digit keys, by digit: the make codes of the keys that are Ins, End, Down,
// PgDn, Left, the centre key, Right, Home, Up and PgUp without Num Lock (never their grey twins,
// whose E0 prefix the BIOS does not take as a digit).
constexpr std::array<uint8_t, 10> KeypadDigits = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

}  // namespace

std::optional<Key> NamedKey(std::string_view upperName) {
  for (const auto& [name, key] : KeyNames) {
    if (name == upperName) return key;
  }
  return std::nullopt;
}

std::optional<std::string_view> KeyName(Key key) {
  for (const auto& [name, k] : KeyNames) {
    if (k == key) return name;
  }
  return std::nullopt;
}

std::vector<uint8_t> MakeCode(Key key) {
  if (key == Key::None) return {};
  if (IsGrey(key)) return {ExtendedPrefix, CodeByte(key)};
  return {CodeByte(key)};
}

std::vector<uint8_t> BreakCode(Key key) {
  std::vector<uint8_t> bytes = MakeCode(key);
  if (!bytes.empty()) bytes.back() |= BreakBit;
  return bytes;
}

bool IsModifier(Key key) {
  switch (key) {
    case Key::LeftShift:
    case Key::RightShift:
    case Key::LeftCtrl:
    case Key::RightCtrl:
    case Key::LeftAlt:
    case Key::RightAlt: return true;
    default: return false;
  }
}

std::optional<KeyEvent> KeyForCharacter(char c) {
  if (size_t i = Unshifted.find(c); i != std::string_view::npos) return KeyEvent{.key = Keys[i]};
  if (size_t i = Shifted.find(c); i != std::string_view::npos) {
    return KeyEvent{.key = Keys[i], .mods = {.shift = true}};
  }
  return std::nullopt;
}

std::optional<char> CharacterOf(Key key, bool shifted) {
  for (size_t i = 0; i < Keys.size(); ++i) {
    if (Keys[i] == key) return shifted ? Shifted[i] : Unshifted[i];
  }
  return std::nullopt;
}

bool IsTextCharacter(char32_t c) {
  return c >= 0xA0 && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000) && !(c >= 0xE000 && c < 0xF900);
}

KeyEvent KeyForText(char32_t c) {
  if (std::optional<uint8_t> b = codepage::Cp437FromUnicode(c); b && *b >= 0x80) {
    return KeyEvent{.key = Key::None, .text = *b};
  }
  return KeyEvent{.key = Key::None, .codepoint = c};
}

bool LacksCode(const KeyEvent& event) {
  return event.key == Key::None && event.text == 0 && event.codepoint != 0 &&
         event.action != KeyAction::Release;
}

std::vector<uint8_t> AltKeypadBytes(uint8_t code) {
  uint8_t alt = CodeByte(Key::LeftAlt);
  std::vector<uint8_t> bytes{alt};
  std::string digits = std::to_string(code);
  for (char digit : digits) {
    uint8_t key = KeypadDigits[size_t(digit - '0')];
    bytes.insert(bytes.end(), {key, uint8_t(key | BreakBit)});
  }
  bytes.push_back(uint8_t(alt | BreakBit));
  return bytes;
}

std::string ToString(const KeyEvent& event) {
  if (event.key == Key::None) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", event.text);
    return std::string("TEXT-") + hex;
  }
  std::string text;
  if (event.action == KeyAction::Press) text += '+';
  if (event.action == KeyAction::Release) text += '-';
  if (!IsModifier(event.key)) {
    if (event.mods.ctrl) text += "CTRL-";
    if (event.mods.alt) text += "ALT-";
    if (event.mods.shift) text += "SHIFT-";
  }
  return text + DisplayName(event.key);
}

std::ostream& operator<<(std::ostream& out, const KeyEvent& event) {
  return out << ToString(event);
}

std::ostream& operator<<(std::ostream& out, const ScanStep& step) {
  out << '[';
  for (size_t i = 0; i < step.bytes.size(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", step.bytes[i]);
    out << (i ? " " : "") << hex;
  }
  return out << "] +" << step.pauseTicksAfter;
}

bool ModifierState::IsDown(Key modifier) const {
  switch (modifier) {
    case Key::LeftShift: return leftShift;
    case Key::RightShift: return rightShift;
    case Key::LeftCtrl: return leftCtrl;
    case Key::RightCtrl: return rightCtrl;
    case Key::LeftAlt: return leftAlt;
    case Key::RightAlt: return rightAlt;
    default: return false;
  }
}

void ModifierState::Apply(Key modifier, bool down) {
  switch (modifier) {
    case Key::LeftShift: leftShift = down; break;
    case Key::RightShift: rightShift = down; break;
    case Key::LeftCtrl: leftCtrl = down; break;
    case Key::RightCtrl: rightCtrl = down; break;
    case Key::LeftAlt: leftAlt = down; break;
    case Key::RightAlt: rightAlt = down; break;
    default: break;
  }
}

std::vector<ScanStep> ToScanCodes(const KeyEvent& event, ModifierState& held) {
  if (event.key == Key::None) {
    if (event.text == 0 || event.action == KeyAction::Release || held.Alt()) return {};
    return {Group(AltKeypadBytes(event.text), 0)};
  }
  std::vector<ScanStep> steps;
  if (IsModifier(event.key)) {
    if (event.action != KeyAction::Release) steps.push_back(Group(MakeCode(event.key), PaceTicks));
    if (event.action != KeyAction::Press) steps.push_back(Group(BreakCode(event.key), PaceTicks));
    held.Apply(event.key, event.action == KeyAction::Press);
    return steps;
  }
  // A key's break code means the same whatever is held: the BIOS only drops it.
  if (event.action == KeyAction::Release) return {Group(BreakCode(event.key), 0)};

  std::vector<Key> missing;
  if (event.mods.ctrl && !held.Ctrl()) missing.push_back(Key::LeftCtrl);
  if (event.mods.alt && !held.Alt()) missing.push_back(Key::LeftAlt);
  if (event.mods.shift && !held.Shift()) missing.push_back(Key::LeftShift);

  for (Key modifier : missing) steps.push_back(Group(MakeCode(modifier), PaceTicks));
  std::vector<uint8_t> bytes = MakeCode(event.key);
  if (event.action == KeyAction::Tap) {
    std::vector<uint8_t> up = BreakCode(event.key);
    bytes.insert(bytes.end(), up.begin(), up.end());
  }
  steps.push_back(Group(std::move(bytes), missing.empty() ? 0 : PaceTicks));
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    steps.push_back(Group(BreakCode(*it), PaceTicks));
  }
  return steps;
}

}  // namespace host
