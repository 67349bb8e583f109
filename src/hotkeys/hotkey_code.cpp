#include "hotkeys/hotkey_code.h"

#include "hotkeys/key_names.h"

namespace hotkeys {

namespace {
constexpr std::string_view HexDigits = "0123456789ABCDEF";
constexpr int HexLength = 4;

constexpr std::string_view NoShiftFirst =
    "MORVEL cannot activate on that: the first key must be a SHIFT key.";
constexpr std::string_view OrdinarySecond =
    "MORVEL cannot activate on that: only a SHIFT key may come before a third key.";
constexpr std::string_view ShiftTwice =
    "MORVEL cannot activate on that: the same SHIFT key cannot come twice.";
constexpr std::string_view UnknownKey = "MORVEL cannot activate on that: it cannot watch for the last key.";
}  // namespace

bool Sequence::TwoKeys() const {
  return third == EnterScan;
}

uint16_t HotkeyCode(const Sequence& s) {
  if (s.TwoKeys()) return uint16_t(s.first * 256 + s.second);
  return uint16_t(s.first * 256 + s.second * 256 + s.third);
}

std::string HexCode(uint16_t code) {
  std::string text(HexLength, '0');
  for (int i = HexLength - 1; i >= 0; --i, code >>= 4) text[size_t(i)] = HexDigits[code & 0x0F];
  return text;
}

std::optional<std::string_view> Refusal(const Sequence& s) {
  if (!IsShiftBit(s.first)) return NoShiftFirst;
  if (!s.TwoKeys() && !s.secondIsShift) return OrdinarySecond;
  if (!s.TwoKeys() && s.second == s.first) return ShiftTwice;
  uint8_t last = uint8_t(HotkeyCode(s) & 0xFF);
  if (last < FirstNamedScan || last > LastNamedScan) return UnknownKey;
  return std::nullopt;
}

}  // namespace hotkeys
