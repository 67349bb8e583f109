#include "host/shell_keys.h"

#include <array>
#include <optional>
#include <string_view>

#include "host/cp437.h"

namespace host {
namespace {

constexpr std::string_view Csi = "\x1b[";
constexpr std::string_view Ss3 = "\x1bO";
constexpr char EscByte = 0x1B;
constexpr char Delete = 0x7F;
constexpr char BackspaceByte = 0x08;

// The modifier bits of both encodings (xterm's ;m parameter and the kitty protocol's) are
// 1 + these.
constexpr uint32_t ShiftBit = 1, AltBit = 2, CtrlBit = 4, CapsLockBit = 64, NumLockBit = 128;
constexpr uint32_t ReleaseEvent = 3;

// Keys sent as CSI 1;m letter (SS3 letter unmodified in the cursor keys' application mode, and
// always so for F1-F4) and keys sent as CSI n;m ~.
struct LetterKey {
  Key key;
  char final;
  bool cursor;  // follows the cursor keys' mode
};
constexpr std::array<LetterKey, 10> LetterKeys = {{
    {Key::Up, 'A', true},
    {Key::Down, 'B', true},
    {Key::Right, 'C', true},
    {Key::Left, 'D', true},
    {Key::Home, 'H', true},
    {Key::End, 'F', true},
    {Key::F1, 'P', false},
    {Key::F2, 'Q', false},
    {Key::F3, 'R', false},
    {Key::F4, 'S', false},
}};
struct TildeKey {
  Key key;
  uint32_t number;
};
constexpr std::array<TildeKey, 12> TildeKeys = {{
    {Key::Insert, 2},
    {Key::Delete, 3},
    {Key::PageUp, 5},
    {Key::PageDown, 6},
    {Key::F5, 15},
    {Key::F6, 17},
    {Key::F7, 18},
    {Key::F8, 19},
    {Key::F9, 20},
    {Key::F10, 21},
    {Key::F11, 23},
    {Key::F12, 24},
}};
constexpr uint32_t KittyF3Number = 13;  // CSI R would read as a cursor position report

// The keypad's keys: the character each types, its application-mode SS3 letter and its kitty
// key number; then the keys it moves the cursor with when Num Lock is off.
struct KeypadKey {
  char character;  // '\r' for its Enter
  char ss3;
  uint32_t kitty;
};
constexpr std::array<KeypadKey, 18> KeypadTextKeys = {{
    {'0', 'p', 57399}, {'1', 'q', 57400}, {'2', 'r', 57401}, {'3', 's', 57402}, {'4', 't', 57403},
    {'5', 'u', 57404}, {'6', 'v', 57405}, {'7', 'w', 57406}, {'8', 'x', 57407}, {'9', 'y', 57408},
    {'.', 'n', 57409}, {'/', 'o', 57410}, {'*', 'j', 57411}, {'-', 'm', 57412}, {'+', 'k', 57413},
    {'\r', 'M', 57414}, {'=', 'X', 57415}, {',', 'l', 57416},
}};
constexpr std::array<std::pair<Key, uint32_t>, 10> KeypadMoveKeys = {{
    {Key::Left, 57417},
    {Key::Right, 57418},
    {Key::Up, 57419},
    {Key::Down, 57420},
    {Key::PageUp, 57421},
    {Key::PageDown, 57422},
    {Key::Home, 57423},
    {Key::End, 57424},
    {Key::Insert, 57425},
    {Key::Delete, 57426},
}};
constexpr std::array<std::pair<Key, uint32_t>, 6> KittyModifierKeys = {{
    {Key::LeftShift, 57441},
    {Key::LeftCtrl, 57442},
    {Key::LeftAlt, 57443},
    {Key::RightShift, 57447},
    {Key::RightCtrl, 57448},
    {Key::RightAlt, 57449},
}};

template <typename Table>
auto Find(const Table& table, Key key) -> const typename Table::value_type* {
  for (const auto& row : table) {
    if (row.first == key) return &row;
  }
  return nullptr;
}

const LetterKey* FindLetterKey(Key key) {
  for (const LetterKey& k : LetterKeys) {
    if (k.key == key) return &k;
  }
  return nullptr;
}
const TildeKey* FindTildeKey(Key key) {
  for (const TildeKey& k : TildeKeys) {
    if (k.key == key) return &k;
  }
  return nullptr;
}

uint32_t ModifierBits(const Modifiers& m) {
  return (m.shift ? ShiftBit : 0) | (m.alt ? AltBit : 0) | (m.ctrl ? CtrlBit : 0);
}
uint32_t LockBits(const KeyEvent& e) {
  return (e.capsLock ? CapsLockBit : 0) | (e.numLock ? NumLockBit : 0);
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The character the key types, Shift and Caps Lock counted; 0 for a key that types none.
char32_t TypedCharacter(const KeyEvent& e) {
  if (e.codepoint != 0) return e.codepoint;
  if (e.key == Key::None) return e.text != 0 ? Cp437ToUnicode(e.text) : 0;
  std::optional<char> c = CharacterOf(e.key, e.mods.shift);
  if (!c) return 0;
  // Caps Lock makes letters capitals, and Shift with it makes them small again.
  if (e.capsLock && IsLetter(*c)) c = CharacterOf(e.key, !e.mods.shift);
  return char32_t(uint8_t(*c));
}

// The key's unshifted character: the kitty protocol's number for a text key.
char32_t BaseCharacter(const KeyEvent& e) {
  if (e.key == Key::None) return TypedCharacter(e);
  std::optional<char> c = CharacterOf(e.key, false);
  return c ? char32_t(uint8_t(*c)) : 0;
}

// The control byte Ctrl makes of a character, as xterm sends it; nothing for the characters
// Ctrl leaves as they are.
std::optional<char> ControlByte(char32_t c) {
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 1);
  if (c >= '@' && c <= '_') return char(c - '@');  // the capitals, @ [ \ ] ^ _
  switch (c) {
    case ' ':
    case '2': return char(0x00);
    case '3': return char(0x1B);
    case '4': return char(0x1C);
    case '5': return char(0x1D);
    case '6':
    case '~': return char(0x1E);
    case '7':
    case '/': return char(0x1F);
    case '8':
    case '?': return Delete;
    default: return std::nullopt;
  }
}

const KeypadKey* FindKeypadText(const KeyEvent& e) {
  if (!e.keypad) return nullptr;
  char32_t c = e.key == Key::Enter ? U'\r' : BaseCharacter(e);
  if (e.key != Key::Enter && CharacterOf(e.key, e.mods.shift) && e.mods.shift) {
    c = char32_t(uint8_t(*CharacterOf(e.key, true)));  // the keypad's * and + type as Shift-8, Shift-=
  }
  for (const KeypadKey& k : KeypadTextKeys) {
    if (char32_t(uint8_t(k.character)) == c) return &k;
  }
  return nullptr;
}

std::string Prefix(const Modifiers& m) {
  return m.alt ? std::string(1, EscByte) : std::string();
}

// CSI number ; parameter [: event] final, with the parts at their defaults left out.
std::string Report(uint32_t number, uint32_t bits, bool release, char final, bool numberOptional) {
  std::string out(Csi);
  bool parameters = bits != 0 || release;
  if (parameters || !numberOptional) out += std::to_string(number);
  if (parameters) {
    out += ';';
    out += std::to_string(bits + 1);
    if (release) out += ':' + std::to_string(ReleaseEvent);
  }
  out += final;
  return out;
}

}  // namespace

std::string LegacyKeyBytes(const KeyEvent& e, const ShellKeyModes& modes) {
  if (e.action == KeyAction::Release || IsModifier(e.key)) return "";
  const Modifiers& m = e.mods;
  uint32_t bits = ModifierBits(m);
  if (const KeypadKey* k = FindKeypadText(e); k && modes.keypadApplication && !e.numLock) {
    return std::string(Ss3) + k->ss3;  // with Num Lock on, xterm's keypad types as it is labelled
  }
  if (const LetterKey* k = FindLetterKey(e.key)) {
    if (bits != 0) return Report(1, bits, false, k->final, false);
    bool ss3 = !k->cursor || modes.cursorKeysApplication;
    return std::string(ss3 ? Ss3 : Csi) + k->final;
  }
  if (const TildeKey* k = FindTildeKey(e.key)) return Report(k->number, bits, false, '~', false);
  switch (e.key) {
    case Key::Enter: return Prefix(m) + '\r';
    case Key::Tab: return Prefix(m) + (m.shift ? std::string(Csi) + 'Z' : std::string("\t"));
    case Key::Backspace: return Prefix(m) + (m.ctrl ? BackspaceByte : Delete);
    case Key::Esc: return Prefix(m) + EscByte;
    default: break;
  }
  char32_t c = TypedCharacter(e);
  if (c == 0) return "";
  std::string out = Prefix(m);
  if (std::optional<char> control = m.ctrl ? ControlByte(c) : std::nullopt) {
    out += *control;
  } else {
    AppendUtf8(out, c);
  }
  return out;
}

std::string KittyKeyBytes(const KeyEvent& e, uint32_t flags, const ShellKeyModes& modes) {
  const bool disambiguate = (flags & KittyDisambiguate) != 0;
  const bool events = (flags & KittyReportEvents) != 0;
  const bool allKeys = (flags & KittyReportAllKeys) != 0;
  const bool release = e.action == KeyAction::Release;
  if (!disambiguate && !events && !allKeys) return LegacyKeyBytes(e, modes);
  if (release && !events) return "";
  // Where the protocol keeps the legacy bytes, a release has none to give.
  auto legacy = [&] { return release ? std::string() : LegacyKeyBytes(e, modes); };
  const uint32_t bits = ModifierBits(e.mods);

  if (IsModifier(e.key)) {
    if (!allKeys) return "";
    // A modifier's own bit is set while it goes down and clear as it comes up.
    uint32_t own = e.key == Key::LeftShift || e.key == Key::RightShift ? ShiftBit
                   : e.key == Key::LeftCtrl || e.key == Key::RightCtrl ? CtrlBit
                                                                       : AltBit;
    return Report(Find(KittyModifierKeys, e.key)->second, (release ? 0 : own) | LockBits(e), release, 'u', false);
  }
  if (e.keypad) {
    if (!disambiguate && !allKeys) return legacy();
    uint32_t number = 0;
    if (const KeypadKey* k = FindKeypadText(e)) {
      number = k->kitty;
    } else if (const auto* move = Find(KeypadMoveKeys, e.key)) {
      number = move->second;
    }
    // The keypad's * and + come as Shift-8 and Shift-=, the PC's keys for them.
    uint32_t keypadBits = bits;
    if (const KeypadKey* k = FindKeypadText(e); k && (k->character == '*' || k->character == '+')) {
      keypadBits &= ~ShiftBit;
    }
    if (number != 0) return Report(number, keypadBits | LockBits(e), release, 'u', false);
  }
  if (const LetterKey* k = FindLetterKey(e.key)) {
    if (!disambiguate && !allKeys && !release) return legacy();
    if (e.key == Key::F3) return Report(KittyF3Number, bits | LockBits(e), release, '~', false);
    return Report(1, bits | LockBits(e), release, k->final, true);
  }
  if (const TildeKey* k = FindTildeKey(e.key)) {
    if (!disambiguate && !allKeys && !release) return legacy();
    return Report(k->number, bits | LockBits(e), release, '~', false);
  }
  switch (e.key) {
    case Key::Esc:
      if (!disambiguate && !allKeys) return legacy();
      return Report(0x1B, bits | LockBits(e), release, 'u', false);
    case Key::Enter:
    case Key::Tab:
    case Key::Backspace: {
      // Unmodified, these keep their legacy bytes, so that a shell left in this mode by a
      // program that died still takes a typed "reset".
      if (!allKeys && (bits == 0 || !disambiguate)) return legacy();
      uint32_t number = e.key == Key::Enter ? 0x0D : e.key == Key::Tab ? 0x09 : 0x7F;
      return Report(number, bits | LockBits(e), release, 'u', false);
    }
    default: break;
  }

  char32_t base = BaseCharacter(e);
  if (base == 0) return "";
  const bool typesText = !e.mods.ctrl && !e.mods.alt;
  if (!allKeys && (typesText || !disambiguate)) return legacy();
  std::string out(Csi);
  out += std::to_string(base);
  if ((flags & KittyReportAlternates) && e.mods.shift) {
    char32_t shifted = e.codepoint;
    if (shifted == 0 && e.key != Key::None) shifted = char32_t(uint8_t(CharacterOf(e.key, true).value_or(0)));
    if (shifted != 0 && shifted != base) out += ':' + std::to_string(shifted);
  }
  // Lock states come with text keys only when every key is reported.
  uint32_t keyBits = bits | (allKeys ? LockBits(e) : 0);
  bool text = (flags & KittyReportText) && allKeys && typesText && !release;
  if (keyBits != 0 || release || text) out += ';';
  if (keyBits != 0 || release) out += std::to_string(keyBits + 1);
  if (release) out += ':' + std::to_string(ReleaseEvent);
  if (text) out += ';' + std::to_string(TypedCharacter(e));
  out += 'u';
  return out;
}

}  // namespace host
