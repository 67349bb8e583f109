#include "host/shell/shell_keys.h"

#include <optional>
#include <string_view>

#include "codepage/cp437.h"
#include "host/keys/key_vocabulary.h"

namespace host {
namespace {

constexpr std::string_view Csi = "\x1b[";
constexpr std::string_view Ss3 = "\x1bO";
constexpr char EscByte = 0x1B;
constexpr char Delete = 0x7F;
constexpr char BackspaceByte = 0x08;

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
  if (e.key == Key::None) return e.text != 0 ? codepage::Cp437ToUnicode(e.text) : 0;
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

const KeypadCode* FindKeypadText(const KeyEvent& e) {
  if (!e.keypad) return nullptr;
  char32_t c = e.key == Key::Enter ? U'\r' : BaseCharacter(e);
  if (e.key != Key::Enter && CharacterOf(e.key, e.mods.shift) && e.mods.shift) {
    c = char32_t(uint8_t(*CharacterOf(e.key, true)));  // the keypad's * and + type as Shift-8, Shift-=
  }
  return KeypadCodeOf(c);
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
  if (const KeypadCode* k = FindKeypadText(e); k && modes.keypadApplication && !e.numLock) {
    return std::string(Ss3) + k->ss3;  // with Num Lock on, xterm's keypad types as it is labelled
  }
  const KeyCode* code = KeyCodeOf(e.key);
  if (code && code->letter != 0) {
    if (bits != 0) return Report(1, bits, false, code->letter, false);
    bool ss3 = !code->cursor || modes.cursorKeysApplication;
    return std::string(ss3 ? Ss3 : Csi) + code->letter;
  }
  if (code && code->tilde != 0) return Report(code->tilde, bits, false, '~', false);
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
    codepage::AppendUtf8(out, c);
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
    uint32_t number = *KittyNumberOf(ModifierCodes, e.key);
    return Report(number, (release ? 0 : own) | LockBits(e), release, 'u', false);
  }
  if (e.keypad) {
    if (!disambiguate && !allKeys) return legacy();
    uint32_t number = 0;
    if (const KeypadCode* k = FindKeypadText(e)) {
      number = k->kitty;
    } else if (std::optional<uint32_t> move = KittyNumberOf(KeypadMoveCodes, e.key)) {
      number = *move;
    }
    // The keypad's * and + come as Shift-8 and Shift-=, the PC's keys for them.
    uint32_t keypadBits = bits;
    if (const KeypadCode* k = FindKeypadText(e); k && (k->character == '*' || k->character == '+')) {
      keypadBits &= ~ShiftBit;
    }
    if (number != 0) return Report(number, keypadBits | LockBits(e), release, 'u', false);
  }
  const KeyCode* code = KeyCodeOf(e.key);
  if (code && code->letter != 0) {
    if (!disambiguate && !allKeys && !release) return legacy();
    if (code->kittyTilde) return Report(code->tilde, bits | LockBits(e), release, '~', false);
    return Report(1, bits | LockBits(e), release, code->letter, true);
  }
  if (code && code->tilde != 0) {
    if (!disambiguate && !allKeys && !release) return legacy();
    return Report(code->tilde, bits | LockBits(e), release, '~', false);
  }
  if (code && code->kitty != 0) {
    // Esc is told apart from the start of a sequence; unmodified, the others keep their legacy
    // bytes, so that a shell left in this mode by a program that died still takes a typed "reset".
    bool keepsLegacy =
        e.key == Key::Esc ? !disambiguate && !allKeys : !allKeys && (bits == 0 || !disambiguate);
    if (keepsLegacy) return legacy();
    return Report(code->kitty, bits | LockBits(e), release, 'u', false);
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
