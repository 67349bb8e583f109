// The INT 09h handler's decoding as the state machine it is: DecodeScanByte(state, byte) gives
// the next keyboard state and what the handler does, with no machine booted. One row of the
// table is one transition; the sweeps run every shift state under every prefix.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/bios/bda.h"
#include "platform/bios/keyboard_tables.h"

namespace {

using bios::keyboard::DecodeScanByte;
using bios::keyboard::KeyAction;
using bios::keyboard::KeyboardState;
using bios::keyboard::KeyboardStep;
namespace shift = bios::bda::shift;
namespace shift2 = bios::bda::shift2;
namespace kbd3 = bios::bda::kbd3;

// 0040:0017
constexpr uint8_t RShift = shift::RightShift, LShift = shift::LeftShift, Ctrl = shift::Ctrl, Alt = shift::Alt;
constexpr uint8_t Scroll = shift::ScrollLock, Num = shift::NumLock, Caps = shift::CapsLock,
                  Ins = shift::Insert;
// 0040:0018
constexpr uint8_t LCtrl = shift2::LeftCtrl, LAlt = shift2::LeftAlt, SysReq = shift2::SysReq,
                  Paused = shift2::Pause;
constexpr uint8_t ScrollDown = shift2::ScrollLockDown, NumDown = shift2::NumLockDown,
                  CapsDown = shift2::CapsLockDown, InsDown = shift2::InsertDown;
// 0040:0096
constexpr uint8_t E1 = kbd3::LastWasE1, E0 = kbd3::LastWasE0, RCtrl = kbd3::RightCtrl, RAlt = kbd3::RightAlt,
                  Enh = kbd3::Enhanced;

constexpr uint8_t PrefixBits = E0 | E1;

std::string Show(const KeyboardState& s) {
  char text[64];
  std::snprintf(text, sizeof text, "0017h=%02X 0018h=%02X 0096h=%02X alt-keypad=%u", s.shift, s.shift2,
                s.flags3, s.altKeypad);
  return text;
}

std::string Show(const KeyboardStep& step) {
  char text[32];
  std::snprintf(text, sizeof text, " action=%d key=%04X", int(step.action), step.key);
  return Show(step.state) + text;
}

struct Transition {
  const char* intent;
  KeyboardState before;
  uint8_t byte;
  KeyboardState after;
  KeyAction action = KeyAction::None;
  uint16_t key = 0;  // for Store
};

void Check(const Transition& t) {
  KeyboardStep step = DecodeScanByte(t.before, t.byte);
  KeyboardStep expected{t.after, t.action, t.key};
  bool same = step.state == expected.state && step.action == expected.action &&
              (step.action != KeyAction::Store || step.key == expected.key);
  EXPECT_TRUE(same) << t.intent << "\n  from " << Show(t.before) << " on byte " << std::hex << int(t.byte)
                    << "\n  gave " << Show(step) << "\n  want " << Show(expected);
}

TEST(ScanDecoder, PrefixTransitions) {
  // clang-format off
  const Transition table[] = {
      {"E0 marks the next byte grey, nothing more", {.shift = LShift, .flags3 = Enh}, 0xE0,
       {.shift = LShift, .flags3 = Enh | E0}},
      {"E1 starts the Pause key's sequence", {.flags3 = Enh}, 0xE1, {.flags3 = Enh | E1}},
      {"the prefix lasts one byte: E0 then a key is that grey key", {.flags3 = Enh | E0}, 0x48,
       {.flags3 = Enh}, KeyAction::Store, 0x48E0},
      {"without E0 the same byte is the keypad key", {.flags3 = Enh}, 0x48, {.flags3 = Enh}, KeyAction::Store, 0x4800},
      {"E1 1D is no Ctrl key: the sequence goes on", {.flags3 = Enh | E1}, 0x1D, {.flags3 = Enh | E1}},
      {"E1 (1D) 45 pauses", {.flags3 = Enh | E1}, 0x45, {.shift2 = Paused, .flags3 = Enh}, KeyAction::Pause},
      {"E1 9D, the release half, goes on", {.flags3 = Enh | E1}, 0x9D, {.flags3 = Enh | E1}},
      {"E1 C5 ends the release half and changes nothing", {.flags3 = Enh | E1}, 0xC5, {.flags3 = Enh}},
      {"E1 with any other byte is dropped", {.flags3 = Enh | E1}, 0x1E, {.flags3 = Enh}},
      {"E0 2A is the keyboard's fake Shift: no Shift", {.flags3 = Enh | E0}, 0x2A, {.flags3 = Enh}},
      {"E0 AA does not let a real Shift go", {.shift = LShift, .flags3 = Enh | E0}, 0xAA,
       {.shift = LShift, .flags3 = Enh}},
      {"E0 36 is a fake right Shift", {.flags3 = Enh | E0}, 0x36, {.flags3 = Enh}},
      {"E0 1D is the right Ctrl", {.flags3 = Enh | E0}, 0x1D, {.shift = Ctrl, .flags3 = Enh | RCtrl}},
      {"E0 38 is the right Alt", {.flags3 = Enh | E0}, 0x38, {.shift = Alt, .flags3 = Enh | RAlt}},
      {"E0 1C is keypad Enter", {.flags3 = Enh | E0}, 0x1C, {.flags3 = Enh}, KeyAction::Store, 0xE00D},
      {"E0 37 is Print Screen", {.flags3 = Enh | E0}, 0x37, {.flags3 = Enh}, KeyAction::PrintScreen},
      {"E0 46 is Ctrl-Break", {.shift = Ctrl, .shift2 = LCtrl, .flags3 = Enh | E0}, 0x46,
       {.shift = Ctrl, .shift2 = LCtrl, .flags3 = Enh}, KeyAction::CtrlBreak},
  };
  // clang-format on
  for (const Transition& t : table) Check(t);
}

TEST(ScanDecoder, ShiftAndLockTransitions) {
  // clang-format off
  const Transition table[] = {
      {"left Shift down", {}, 0x2A, {.shift = LShift}},
      {"left Shift up", {.shift = LShift}, 0xAA, {}},
      {"right Shift down beside the left", {.shift = LShift}, 0x36, {.shift = LShift | RShift}},
      {"right Shift up leaves the left", {.shift = LShift | RShift}, 0xB6, {.shift = LShift}},
      {"left Ctrl down", {}, 0x1D, {.shift = Ctrl, .shift2 = LCtrl}},
      {"left Ctrl up while the right is held: Ctrl stays", {.shift = Ctrl, .shift2 = LCtrl, .flags3 = RCtrl}, 0x9D,
       {.shift = Ctrl, .flags3 = RCtrl}},
      {"right Ctrl up, the left not held: Ctrl goes", {.shift = Ctrl, .flags3 = RCtrl | E0}, 0x9D, {}},
      {"left Alt down", {}, 0x38, {.shift = Alt, .shift2 = LAlt}},
      {"left Alt up while the right is held: Alt stays", {.shift = Alt, .shift2 = LAlt, .flags3 = RAlt}, 0xB8,
       {.shift = Alt, .flags3 = RAlt}},
      {"Caps Lock down toggles", {}, 0x3A, {.shift = Caps, .shift2 = CapsDown}},
      {"Caps Lock held repeats and toggles no more", {.shift = Caps, .shift2 = CapsDown}, 0x3A,
       {.shift = Caps, .shift2 = CapsDown}},
      {"Caps Lock up keeps the lock", {.shift = Caps, .shift2 = CapsDown}, 0xBA, {.shift = Caps}},
      {"Caps Lock again turns it off", {.shift = Caps}, 0x3A, {.shift2 = CapsDown}},
      {"Num Lock down toggles", {.shift = Num}, 0x45, {.shift2 = NumDown}},
      {"Num Lock up", {.shift2 = NumDown}, 0xC5, {}},
      {"Scroll Lock down toggles", {}, 0x46, {.shift = Scroll, .shift2 = ScrollDown}},
      {"Scroll Lock up", {.shift = Scroll, .shift2 = ScrollDown}, 0xC6, {.shift = Scroll}},
      {"Ctrl-Alt-Scroll Lock is Scroll Lock, not Ctrl-Break",
       {.shift = Ctrl | Alt, .shift2 = LCtrl | LAlt}, 0x46,
       {.shift = Ctrl | Alt | Scroll, .shift2 = LCtrl | LAlt | ScrollDown}},
      {"SysReq down", {}, 0x54, {.shift2 = SysReq}},
      {"SysReq up", {.shift2 = SysReq}, 0xD4, {}},
      {"Insert toggles insert mode and stores its key", {}, 0x52, {.shift = Ins, .shift2 = InsDown},
       KeyAction::Store, 0x5200},
      {"a held Insert neither toggles nor stores", {.shift = Ins, .shift2 = InsDown}, 0x52,
       {.shift = Ins, .shift2 = InsDown}},
      {"Insert up", {.shift = Ins, .shift2 = InsDown}, 0xD2, {.shift = Ins}},
      {"keypad 0 under Num Lock is the digit: no toggle", {.shift = Num}, 0x52, {.shift = Num}, KeyAction::Store,
       0x5230},
      {"Shift undoes Num Lock: keypad 0 is Insert again", {.shift = Num | LShift}, 0x52,
       {.shift = Num | LShift | Ins, .shift2 = InsDown}, KeyAction::Store, 0x5200},
      {"grey Insert ignores Num Lock", {.shift = Num, .flags3 = Enh | E0}, 0x52,
       {.shift = Num | Ins, .shift2 = InsDown, .flags3 = Enh}, KeyAction::Store, 0x52E0},
      {"Ctrl-Insert does not toggle", {.shift = Ctrl, .shift2 = LCtrl}, 0x52, {.shift = Ctrl, .shift2 = LCtrl},
       KeyAction::Store, 0x9200},
  };
  // clang-format on
  for (const Transition& t : table) Check(t);
}

TEST(ScanDecoder, KeyTransitionsUnderEachShift) {
  // clang-format off
  const Transition table[] = {
      {"a", {}, 0x1E, {}, KeyAction::Store, 0x1E61},
      {"Shift-a", {.shift = LShift}, 0x1E, {.shift = LShift}, KeyAction::Store, 0x1E41},
      {"Caps Lock: A", {.shift = Caps}, 0x1E, {.shift = Caps}, KeyAction::Store, 0x1E41},
      {"Caps Lock with Shift: a", {.shift = Caps | RShift}, 0x1E, {.shift = Caps | RShift}, KeyAction::Store, 0x1E61},
      {"Caps Lock leaves digits alone", {.shift = Caps}, 0x02, {.shift = Caps}, KeyAction::Store, 0x0231},
      {"Ctrl-a", {.shift = Ctrl, .shift2 = LCtrl}, 0x1E, {.shift = Ctrl, .shift2 = LCtrl}, KeyAction::Store, 0x1E01},
      {"Alt-a", {.shift = Alt, .shift2 = LAlt}, 0x1E, {.shift = Alt, .shift2 = LAlt}, KeyAction::Store, 0x1E00},
      {"Alt wins over Ctrl and Shift", {.shift = Alt | Ctrl | LShift, .shift2 = LAlt | LCtrl}, 0x3B,
       {.shift = Alt | Ctrl | LShift, .shift2 = LAlt | LCtrl}, KeyAction::Store, 0x6800},
      {"Ctrl wins over Shift", {.shift = Ctrl | LShift, .shift2 = LCtrl}, 0x3B,
       {.shift = Ctrl | LShift, .shift2 = LCtrl}, KeyAction::Store, 0x5E00},
      {"a combination without a code stores nothing", {.shift = Ctrl, .shift2 = LCtrl}, 0x02,
       {.shift = Ctrl, .shift2 = LCtrl}},
      {"a key's release stores nothing", {}, 0x9E, {}},
      {"Alt with a keypad digit builds a character code", {.shift = Alt, .shift2 = LAlt, .altKeypad = 6}, 0x4B,
       {.shift = Alt, .shift2 = LAlt, .altKeypad = 64}},
      {"a grey key under Alt is a key, and ends the code", {.shift = Alt, .flags3 = Enh | E0, .altKeypad = 6}, 0x48,
       {.shift = Alt, .flags3 = Enh}, KeyAction::Store, 0x9800},
      {"Alt up delivers the code typed, scan code 0", {.shift = Alt, .shift2 = LAlt, .altKeypad = 65}, 0xB8, {},
       KeyAction::Store, 0x0041},
      {"Alt up with no code typed stores nothing", {.shift = Alt, .shift2 = LAlt}, 0xB8, {}},
      {"Ctrl-Alt-Del restarts, nothing stored", {.shift = Ctrl | Alt, .shift2 = LCtrl | LAlt}, 0x53,
       {.shift = Ctrl | Alt, .shift2 = LCtrl | LAlt}, KeyAction::Restart},
      {"so does the grey Del, with the right-hand Ctrl and Alt", {.shift = Ctrl | Alt, .flags3 = Enh | RCtrl | RAlt | E0},
       0x53, {.shift = Ctrl | Alt, .flags3 = Enh | RCtrl | RAlt}, KeyAction::Restart},
      {"Del's release under Ctrl-Alt does nothing", {.shift = Ctrl | Alt, .shift2 = LCtrl | LAlt}, 0xD3,
       {.shift = Ctrl | Alt, .shift2 = LCtrl | LAlt}},
      {"Alt-Del without Ctrl is a key", {.shift = Alt, .shift2 = LAlt, .flags3 = Enh | E0}, 0x53,
       {.shift = Alt, .shift2 = LAlt, .flags3 = Enh}, KeyAction::Store, 0xA300},
      {"Ctrl-Del without Alt is a key", {.shift = Ctrl, .shift2 = LCtrl}, 0x53, {.shift = Ctrl, .shift2 = LCtrl},
       KeyAction::Store, 0x9300},
      {"Shift-keypad * prints the screen on the 84-key keyboard", {.shift = LShift}, 0x37, {.shift = LShift},
       KeyAction::PrintScreen},
      {"Shift-keypad * is * on the enhanced keyboard", {.shift = LShift, .flags3 = Enh}, 0x37,
       {.shift = LShift, .flags3 = Enh}, KeyAction::Store, 0x372A},
      {"Ctrl-Print Screen is the key 7200h", {.shift = Ctrl, .flags3 = Enh | RCtrl | E0}, 0x37,
       {.shift = Ctrl, .flags3 = Enh | RCtrl}, KeyAction::Store, 0x7200},
      {"Ctrl-Scroll Lock is Ctrl-Break", {.shift = Ctrl, .shift2 = LCtrl}, 0x46, {.shift = Ctrl, .shift2 = LCtrl},
       KeyAction::CtrlBreak},
      {"Ctrl-Num Lock pauses the 84-key keyboard", {.shift = Ctrl, .shift2 = LCtrl}, 0x45,
       {.shift = Ctrl, .shift2 = LCtrl | Paused}, KeyAction::Pause},
      {"Ctrl-Num Lock is Num Lock on the enhanced keyboard", {.shift = Ctrl, .shift2 = LCtrl, .flags3 = Enh}, 0x45,
       {.shift = Ctrl | Num, .shift2 = LCtrl | NumDown, .flags3 = Enh}},
  };
  // clang-format on
  for (const Transition& t : table) Check(t);
}

TEST(ScanDecoder, PauseTransitions) {
  // clang-format off
  const Transition table[] = {
      {"a key ends the pause and is itself dropped", {.shift2 = Paused}, 0x1E, {}},
      {"a key's release does not end it", {.shift2 = Paused}, 0x9E, {.shift2 = Paused}},
      {"a Shift key does not end it", {.shift2 = Paused}, 0x2A, {.shift = LShift, .shift2 = Paused}},
      {"a lock key does not end it", {.shift2 = Paused}, 0x3A, {.shift = Caps, .shift2 = Paused | CapsDown}},
      {"Ctrl-Break ends the pause and does no more", {.shift = Ctrl, .shift2 = LCtrl | Paused}, 0x46,
       {.shift = Ctrl, .shift2 = LCtrl}},
      {"Ctrl-Num Lock again ends the 84-key keyboard's pause", {.shift = Ctrl, .shift2 = LCtrl | Paused}, 0x45,
       {.shift = Ctrl, .shift2 = LCtrl}},
  };
  // clang-format on
  for (const Transition& t : table) Check(t);
}

// Every combination of the 0017h flags, with some of 0018h (none, the pause, left Ctrl and Alt,
// Insert held), on either keyboard, after no prefix, E0 or E1.
template <typename Visit>
void ForEveryShiftState(Visit visit) {
  for (int shiftFlags = 0; shiftFlags < 256; ++shiftFlags) {
    for (uint8_t shift2Flags : {uint8_t(0), Paused, uint8_t(LCtrl | LAlt), InsDown}) {
      for (uint8_t keyboard : {uint8_t(0), Enh}) {
        for (uint8_t prefix : {uint8_t(0), E0, E1}) {
          visit(KeyboardState{
              .shift = uint8_t(shiftFlags), .shift2 = shift2Flags, .flags3 = uint8_t(keyboard | prefix)});
        }
      }
    }
  }
}

// A prefix byte changes nothing but its own bit, whatever the state.
TEST(ScanDecoder, PrefixesOnlyMarkTheNextByte) {
  int failures = 0;
  ForEveryShiftState([&](const KeyboardState& before) {
    for (uint8_t prefix : {uint8_t(0xE0), uint8_t(0xE1)}) {
      KeyboardStep step = DecodeScanByte(before, prefix);
      KeyboardState expected = before;
      expected.flags3 |= prefix == 0xE0 ? E0 : E1;
      if ((step.state == expected && step.action == KeyAction::None) || ++failures > 5) continue;
      ADD_FAILURE() << "byte " << std::hex << int(prefix) << " from " << Show(before) << " gave "
                    << Show(step);
    }
  });
}

// Every other byte uses up the prefix before it; only the 1D (and 9D) of the Pause key's
// E1 1D 45 keep waiting for the rest.
TEST(ScanDecoder, EveryOtherByteUsesUpThePrefix) {
  int failures = 0;
  ForEveryShiftState([&](const KeyboardState& before) {
    for (int byte = 0; byte < 256; ++byte) {
      if (byte == 0xE0 || byte == 0xE1) continue;
      KeyboardStep step = DecodeScanByte(before, uint8_t(byte));
      bool pauseGoesOn = (before.flags3 & E1) && (byte & 0x7F) == 0x1D;
      uint8_t left = step.state.flags3 & PrefixBits;
      if (left == (pauseGoesOn ? E1 : 0) || ++failures > 5) continue;
      ADD_FAILURE() << "byte " << std::hex << byte << " from " << Show(before) << " left the prefix bits "
                    << int(left);
    }
  });
}

// The keyboard's fake shifts around grey keys (E0 2A, E0 AA, E0 36, E0 B6) change no flag in
// any state.
TEST(ScanDecoder, FakeShiftsChangeNothing) {
  int failures = 0;
  ForEveryShiftState([&](const KeyboardState& before) {
    if (!(before.flags3 & E0)) return;
    for (uint8_t byte : {uint8_t(0x2A), uint8_t(0xAA), uint8_t(0x36), uint8_t(0xB6)}) {
      KeyboardStep step = DecodeScanByte(before, byte);
      KeyboardState expected = before;
      expected.flags3 &= uint8_t(~E0);
      if ((step.state == expected && step.action == KeyAction::None) || ++failures > 5) continue;
      ADD_FAILURE() << "E0 " << std::hex << int(byte) << " from " << Show(before) << " gave " << Show(step);
    }
  });
}

// A modifier pressed and let go leaves the flags as they were, whatever else is down.
TEST(ScanDecoder, AModifierPressedAndReleasedLeavesTheFlags) {
  struct Modifier {
    const char* name;
    bool grey;
    uint8_t make;
    uint8_t shiftBit, shift2Bit, flags3Bit;  // what the key itself sets while down
  };
  const Modifier modifiers[] = {
      {"left Shift", false, 0x2A, LShift, 0, 0},  {"right Shift", false, 0x36, RShift, 0, 0},
      {"left Ctrl", false, 0x1D, Ctrl, LCtrl, 0}, {"right Ctrl", true, 0x1D, Ctrl, 0, RCtrl},
      {"left Alt", false, 0x38, Alt, LAlt, 0},    {"right Alt", true, 0x38, Alt, 0, RAlt},
  };
  int failures = 0;
  for (const Modifier& k : modifiers) {
    ForEveryShiftState([&](const KeyboardState& before) {
      // Only states in which this key is up, no half of Ctrl or Alt is held already and no
      // sequence is half-way through.
      bool ctrlOrAlt = k.shiftBit == Ctrl || k.shiftBit == Alt;
      if ((before.flags3 & PrefixBits) || (before.shift & k.shiftBit) || (before.shift2 & Paused)) return;
      if (ctrlOrAlt && (before.shift2 & (LCtrl | LAlt))) return;
      KeyboardState s = before;
      if (k.grey) s.flags3 |= E0;
      s = DecodeScanByte(s, k.make).state;
      bool down = (s.shift & k.shiftBit) && (s.shift2 & k.shift2Bit) == k.shift2Bit &&
                  (s.flags3 & k.flags3Bit) == k.flags3Bit;
      if (k.grey) s.flags3 |= E0;
      KeyboardStep up = DecodeScanByte(s, uint8_t(k.make | 0x80));
      if ((down && up.state == before) || ++failures > 5) return;
      ADD_FAILURE() << k.name << " from " << Show(before) << ": down " << down << ", then " << Show(up);
    });
  }
}

}  // namespace
