#include "platform/bios/keyboard_tables.h"

#include <array>

#include "platform/bios/bda.h"

namespace bios::keyboard {

namespace {

// How the lock keys act on a key: Caps Lock swaps the case of letters only; Num Lock swaps the
// keypad between its cursor keys and its digits (Shift swaps it back).
enum class Kind : uint8_t { Plain, Letter, Keypad };

// The four words a key stores, in the order the BIOS chooses them: Alt before Ctrl before
// Shift. 0000h: the combination has no code and stores nothing.
struct KeyCodes {
  uint16_t normal = 0;
  uint16_t shifted = 0;
  uint16_t ctrl = 0;
  uint16_t alt = 0;
  Kind kind = Kind::Plain;
};

constexpr uint16_t No = 0x0000;
constexpr uint8_t LastTableScan = scan::F12;

constexpr KeyCodes Letter(uint8_t scan, char lower) {
  uint16_t high = uint16_t(scan << 8);
  uint8_t l = uint8_t(lower);
  return {uint16_t(high | l), uint16_t(high | (l - 0x20)), uint16_t(high | (l - 0x60)), high, Kind::Letter};
}
constexpr KeyCodes Keypad(uint16_t normal, uint16_t shifted, uint16_t ctrl) {
  return {normal, shifted, ctrl, No, Kind::Keypad};  // under Alt the digits build a character code
}
// F1-F10: Shift, Ctrl and Alt move the code to 54h-5Dh, 5Eh-67h and 68h-71h.
constexpr KeyCodes FunctionKey(uint8_t scan) {
  return {uint16_t(scan << 8), uint16_t((scan + 0x19) << 8), uint16_t((scan + 0x23) << 8),
          uint16_t((scan + 0x2D) << 8)};
}

// The enhanced keyboard's table, by hardware scan code. F0h in the low byte: a combination only
// the enhanced BIOS delivers (see EnhancedOnlyMarker).
constexpr std::array<KeyCodes, LastTableScan + 1> MainKeys = [] {
  std::array<KeyCodes, LastTableScan + 1> t{};
  t[0x01] = {0x011B, 0x011B, 0x011B, 0x01F0};  // Esc
  t[0x02] = {0x0231, 0x0221, No, 0x7800};      // 1 !
  t[0x03] = {0x0332, 0x0340, 0x0300, 0x7900};  // 2 @, Ctrl-2 is NUL
  t[0x04] = {0x0433, 0x0423, No, 0x7A00};      // 3 #
  t[0x05] = {0x0534, 0x0524, No, 0x7B00};      // 4 $
  t[0x06] = {0x0635, 0x0625, No, 0x7C00};      // 5 %
  t[0x07] = {0x0736, 0x075E, 0x071E, 0x7D00};  // 6 ^, Ctrl-6 is RS
  t[0x08] = {0x0837, 0x0826, No, 0x7E00};      // 7 &
  t[0x09] = {0x0938, 0x092A, No, 0x7F00};      // 8 *
  t[0x0A] = {0x0A39, 0x0A28, No, 0x8000};      // 9 (
  t[0x0B] = {0x0B30, 0x0B29, No, 0x8100};      // 0 )
  t[0x0C] = {0x0C2D, 0x0C5F, 0x0C1F, 0x8200};  // - _
  t[0x0D] = {0x0D3D, 0x0D2B, No, 0x8300};      // = +
  t[0x0E] = {0x0E08, 0x0E08, 0x0E7F, 0x0EF0};  // Backspace
  t[0x0F] = {0x0F09, 0x0F00, 0x9400, 0xA500};  // Tab
  const char* rowQ = "qwertyuiop";
  for (int i = 0; rowQ[i]; ++i) t[0x10 + i] = Letter(uint8_t(0x10 + i), rowQ[i]);
  t[0x1A] = {0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0};  // [ {
  t[0x1B] = {0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0};  // ] }
  t[0x1C] = {0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0};  // Enter
  const char* rowA = "asdfghjkl";
  for (int i = 0; rowA[i]; ++i) t[0x1E + i] = Letter(uint8_t(0x1E + i), rowA[i]);
  t[0x27] = {0x273B, 0x273A, No, 0x27F0};      // ; :
  t[0x28] = {0x2827, 0x2822, No, 0x28F0};      // ' "
  t[0x29] = {0x2960, 0x297E, No, 0x29F0};      // ` ~
  t[0x2B] = {0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0};  // \ |
  const char* rowZ = "zxcvbnm";
  for (int i = 0; rowZ[i]; ++i) t[0x2C + i] = Letter(uint8_t(0x2C + i), rowZ[i]);
  t[0x33] = {0x332C, 0x333C, No, 0x33F0};      // , <
  t[0x34] = {0x342E, 0x343E, No, 0x34F0};      // . >
  t[0x35] = {0x352F, 0x353F, No, 0x35F0};      // / ?
  t[0x37] = {0x372A, 0x372A, 0x9600, 0x37F0};  // keypad *
  t[0x39] = {0x3920, 0x3920, 0x3920, 0x3920};  // space, the same under every shift
  for (uint8_t s = scan::F1; s <= scan::F10; ++s) t[s] = FunctionKey(s);
  t[0x47] = Keypad(0x4700, 0x4737, 0x7700);    // 7 Home
  t[0x48] = Keypad(0x4800, 0x4838, 0x8D00);    // 8 Up
  t[0x49] = Keypad(0x4900, 0x4939, 0x8400);    // 9 PgUp
  t[0x4A] = {0x4A2D, 0x4A2D, 0x8E00, 0x4AF0};  // keypad -
  t[0x4B] = Keypad(0x4B00, 0x4B34, 0x7300);    // 4 Left
  t[0x4C] = Keypad(0x4CF0, 0x4C35, 0x8F00);    // 5, which the 84-key BIOS ignored without Num Lock
  t[0x4D] = Keypad(0x4D00, 0x4D36, 0x7400);    // 6 Right
  t[0x4E] = {0x4E2B, 0x4E2B, 0x9000, 0x4EF0};  // keypad +
  t[0x4F] = Keypad(0x4F00, 0x4F31, 0x7500);    // 1 End
  t[0x50] = Keypad(0x5000, 0x5032, 0x9100);    // 2 Down
  t[0x51] = Keypad(0x5100, 0x5133, 0x7600);    // 3 PgDn
  t[0x52] = Keypad(0x5200, 0x5230, 0x9200);    // 0 Ins
  t[0x53] = Keypad(0x5300, 0x532E, 0x9300);    // . Del
  t[0x57] = {0x8500, 0x8700, 0x8900, 0x8B00};  // F11
  t[0x58] = {0x8600, 0x8800, 0x8A00, 0x8C00};  // F12
  return t;
}();

struct GreyKey {
  uint8_t scan;
  KeyCodes codes;
};

// The keys that come after an E0 prefix. Shift and the locks change none of them; the cursor
// keys carry E0h where their keypad twins carry 00h, keypad Enter and / carry E0h as scan code.
constexpr std::array<GreyKey, 12> GreyKeys{{
    {0x1C, {0xE00D, 0xE00D, 0xE00A, 0xA600}},  // keypad Enter
    {0x35, {0xE02F, 0xE02F, 0x9500, 0xA400}},  // keypad /
    {0x47, {0x47E0, 0x47E0, 0x77E0, 0x9700}},  // Home
    {0x48, {0x48E0, 0x48E0, 0x8DE0, 0x9800}},  // Up
    {0x49, {0x49E0, 0x49E0, 0x84E0, 0x9900}},  // PgUp
    {0x4B, {0x4BE0, 0x4BE0, 0x73E0, 0x9B00}},  // Left
    {0x4D, {0x4DE0, 0x4DE0, 0x74E0, 0x9D00}},  // Right
    {0x4F, {0x4FE0, 0x4FE0, 0x75E0, 0x9F00}},  // End
    {0x50, {0x50E0, 0x50E0, 0x91E0, 0xA000}},  // Down
    {0x51, {0x51E0, 0x51E0, 0x76E0, 0xA100}},  // PgDn
    {0x52, {0x52E0, 0x52E0, 0x92E0, 0xA200}},  // Insert
    {0x53, {0x53E0, 0x53E0, 0x93E0, 0xA300}},  // Delete
}};

const KeyCodes* FindKey(uint8_t scan, bool grey) {
  if (grey) {
    for (const GreyKey& g : GreyKeys) {
      if (g.scan == scan) return &g.codes;
    }
    return nullptr;
  }
  return scan <= LastTableScan ? &MainKeys[scan] : nullptr;
}

constexpr uint8_t Shifts = bda::shift::LeftShift | bda::shift::RightShift;

bool Shifted(const KeyCodes& k, uint8_t shiftFlags) {
  bool shifted = shiftFlags & Shifts;
  if (k.kind == Kind::Letter && (shiftFlags & bda::shift::CapsLock)) shifted = !shifted;
  if (k.kind == Kind::Keypad && (shiftFlags & bda::shift::NumLock)) shifted = !shifted;
  return shifted;
}

// The keypad digits under Alt, by scan code (0FFh: not a digit).
std::optional<uint8_t> KeypadDigit(uint8_t scan) {
  constexpr std::array<uint8_t, 12> Digits{7, 8, 9, 0xFF, 4, 5, 6, 0xFF, 1, 2, 3, 0};  // 47h-52h
  if (scan < scan::Home || scan > scan::Insert) return std::nullopt;
  uint8_t d = Digits[scan - scan::Home];
  if (d == 0xFF) return std::nullopt;
  return d;
}

// Each Ctrl and Alt key has its own bit (left in 0018h, right in 0096h); the 0017h bit is set
// while either is down.
void SetModifier(KeyboardState& s, uint8_t leftBit, uint8_t rightBit, uint8_t combinedBit, bool right,
                 bool down) {
  uint8_t& side = right ? s.flags3 : s.shift2;
  uint8_t bit = right ? rightBit : leftBit;
  side = down ? uint8_t(side | bit) : uint8_t(side & ~bit);
  bool anyDown = (s.shift2 & leftBit) || (s.flags3 & rightBit);
  s.shift = anyDown ? uint8_t(s.shift | combinedBit) : uint8_t(s.shift & ~combinedBit);
}

// A lock key: the state toggles on the first make only (a held key repeats its make code);
// the "down" bit follows the key.
void LockKey(KeyboardState& s, uint8_t lockBit, uint8_t downBit, bool release) {
  if (release) {
    s.shift2 &= uint8_t(~downBit);
  } else if (!(s.shift2 & downBit)) {
    s.shift2 |= downBit;
    s.shift ^= lockBit;
  }
}

KeyboardStep Store(KeyboardStep step, std::optional<uint16_t> key) {
  if (key) {
    step.action = KeyAction::Store;
    step.key = *key;
  }
  return step;
}

// While the machine is paused, any make code other than a shift or lock key ends the pause and
// is itself discarded.
bool EndPause(KeyboardState& s) {
  if (!(s.shift2 & bda::shift2::Pause)) return false;
  s.shift2 &= uint8_t(~bda::shift2::Pause);
  return true;
}

}  // namespace

std::optional<uint16_t> TranslateKey(uint8_t scan, bool grey, uint8_t shiftFlags) {
  const KeyCodes* k = FindKey(scan, grey);
  if (!k) return std::nullopt;
  uint16_t word = (shiftFlags & bda::shift::Alt)    ? k->alt
                  : (shiftFlags & bda::shift::Ctrl) ? k->ctrl
                  : Shifted(*k, shiftFlags)         ? k->shifted
                                                    : k->normal;
  if (word == No) return std::nullopt;
  return word;
}

KeyboardStep DecodeScanByte(const KeyboardState& state, uint8_t byte) {
  namespace shift = bda::shift;
  namespace shift2 = bda::shift2;
  namespace kbd3 = bda::kbd3;

  KeyboardStep step{state};
  KeyboardState& s = step.state;
  if (byte == scan::GreyPrefix) {
    s.flags3 |= kbd3::LastWasE0;
    return step;
  }
  if (byte == scan::PausePrefix) {
    s.flags3 |= kbd3::LastWasE1;
    return step;
  }
  bool grey = s.flags3 & kbd3::LastWasE0;
  bool pausePrefix = s.flags3 & kbd3::LastWasE1;
  s.flags3 &= uint8_t(~(kbd3::LastWasE0 | kbd3::LastWasE1));
  bool release = byte & scan::Release;
  uint8_t code = byte & uint8_t(~scan::Release);
  bool enhanced = s.flags3 & kbd3::Enhanced;

  // The Pause key: E1 1D 45, then its release E1 9D C5. The 1D after E1 is not a Ctrl key.
  if (pausePrefix) {
    if (code == scan::Ctrl) {
      s.flags3 |= kbd3::LastWasE1;
    } else if (code == scan::NumLock && !release) {
      s.shift2 |= shift2::Pause;
      step.action = KeyAction::Pause;
    }
    return step;
  }

  switch (code) {
    case scan::LeftShift:
    case scan::RightShift: {
      // E0 2A / E0 AA (and E0 36 / E0 B6) are the keyboard's fake shifts around grey keys.
      if (grey) return step;
      uint8_t bit = code == scan::LeftShift ? shift::LeftShift : shift::RightShift;
      s.shift = release ? uint8_t(s.shift & ~bit) : uint8_t(s.shift | bit);
      return step;
    }
    case scan::Ctrl:
      SetModifier(s, shift2::LeftCtrl, kbd3::RightCtrl, shift::Ctrl, grey, !release);
      return step;
    case scan::Alt:
      SetModifier(s, shift2::LeftAlt, kbd3::RightAlt, shift::Alt, grey, !release);
      // Releasing Alt delivers the character code typed on the keypad, with scan code 0.
      if (release && !(s.shift & shift::Alt) && s.altKeypad != 0) {
        step.action = KeyAction::Store;
        step.key = s.altKeypad;
        s.altKeypad = 0;
      }
      return step;
    case scan::SysReq:
      s.shift2 = release ? uint8_t(s.shift2 & ~shift2::SysReq) : uint8_t(s.shift2 | shift2::SysReq);
      return step;
    case scan::CapsLock: LockKey(s, shift::CapsLock, shift2::CapsLockDown, release); return step;
    case scan::NumLock:
      // The 84-key keyboard has no Pause key: Ctrl-Num Lock pauses.
      if (!release && !enhanced && (s.shift & shift::Ctrl)) {
        if (EndPause(s)) return step;
        s.shift2 |= shift2::Pause;
        step.action = KeyAction::Pause;
        return step;
      }
      LockKey(s, shift::NumLock, shift2::NumLockDown, release);
      return step;
    case scan::ScrollLock: {
      // Ctrl-Break: E0 46 from the Pause key with Ctrl held, or Ctrl with Scroll Lock.
      bool ctrlBreak = grey || ((s.shift & shift::Ctrl) && !(s.shift & shift::Alt));
      if (!ctrlBreak) {
        LockKey(s, shift::ScrollLock, shift2::ScrollLockDown, release);
      } else if (!release && !EndPause(s)) {
        step.action = KeyAction::CtrlBreak;
      }
      return step;
    }
    default: break;
  }

  if (release) {
    if (code == scan::Insert) s.shift2 &= uint8_t(~shift2::InsertDown);
    return step;
  }
  if (EndPause(s)) return step;

  if (s.shift & shift::Alt) {
    if ((s.shift & shift::Ctrl) && code == scan::Delete) {
      step.action = KeyAction::Restart;
      return step;
    }
    if (!grey) {
      if (auto digit = KeypadDigit(code)) {
        s.altKeypad = uint8_t(s.altKeypad * 10 + *digit);
        return step;
      }
    }
    s.altKeypad = 0;
    return Store(step, TranslateKey(code, grey, s.shift));
  }

  // Print Screen: E0 37 on the enhanced keyboard, Shift with keypad * on the 84-key one.
  // With Ctrl it is the key 7200h (DOS's printer echo); with Alt the keyboard sends SysReq.
  constexpr uint16_t CtrlPrintScreen = 0x7200;
  bool printKey = code == scan::KeypadStar &&
                  (grey || (!enhanced && (s.shift & (shift::LeftShift | shift::RightShift | shift::Ctrl))));
  if (printKey) {
    if (s.shift & shift::Ctrl) return Store(step, CtrlPrintScreen);
    step.action = KeyAction::PrintScreen;
    return step;
  }

  // Insert toggles where the key acts as Insert, not as the keypad digit 0 and not under Ctrl;
  // a held Insert key does not toggle again and stores nothing.
  if (code == scan::Insert && !(s.shift & shift::Ctrl)) {
    bool digit =
        !grey && (bool(s.shift & shift::NumLock) != bool(s.shift & (shift::LeftShift | shift::RightShift)));
    if (!digit) {
      if (s.shift2 & shift2::InsertDown) return step;
      s.shift2 |= shift2::InsertDown;
      s.shift ^= shift::Insert;
    }
  }
  return Store(step, TranslateKey(code, grey, s.shift));
}

std::optional<uint16_t> ForStandardRead(uint16_t word) {
  uint8_t scanCode = uint8_t(word >> 8);
  uint8_t ch = uint8_t(word);
  if (scanCode == GreyMarker) scanCode = ch == '/' ? scan::Slash : scan::Enter;
  if (scanCode > LastStandardScan) return std::nullopt;
  // Scan code 0 is a character typed on the keypad with Alt: E0h and F0h are then characters.
  if (scanCode != 0 && ch == EnhancedOnlyMarker) return std::nullopt;
  if (scanCode != 0 && ch == GreyMarker) ch = 0;
  return uint16_t(scanCode << 8 | ch);
}

uint16_t ForEnhancedRead(uint16_t word) {
  bool marked = (word >> 8) != 0 && uint8_t(word) == EnhancedOnlyMarker;
  return marked ? uint16_t(word & 0xFF00) : word;
}

}  // namespace bios::keyboard
