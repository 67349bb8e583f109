#include "hotkeys/keyboard.h"

#include "platform/bios/bda.h"
#include "platform/bios/interrupts.h"

namespace hotkeys {

namespace {
// Any bit the BIOS keeps would do for the test; this one harms nothing.
constexpr uint8_t TestBit = bios::bda::shift::NumLock;
constexpr uint8_t ReadKeyFn = 0x00;
constexpr uint8_t KeyWaitingFn = 0x01;
constexpr uint8_t ReadEnhancedFn = 0x10;
constexpr uint8_t ShiftStatusEnhancedFn = 0x12;

uint8_t ShiftStatusEnhanced(const rt::Program& p) {
  machine::Registers r;
  r.ah(ShiftStatusEnhancedFn);
  p.machine().Interrupt(bios::KeyboardInt, r);
  return r.al();
}
}  // namespace

uint8_t FlagByte(const rt::Program& p) {
  return p.memory().Byte(bios::bda::ShiftFlags);
}
void SetFlagByte(const rt::Program& p, uint8_t flags) {
  p.memory().SetByte(bios::bda::ShiftFlags, flags);
}

bool EnhancedKeyboardTest(const rt::Program& p) {
  bool before = ShiftStatusEnhanced(p) == FlagByte(p);
  SetFlagByte(p, uint8_t(FlagByte(p) ^ TestBit));
  bool flipped = ShiftStatusEnhanced(p) == FlagByte(p);
  SetFlagByte(p, uint8_t(FlagByte(p) ^ TestBit));
  return before && flipped;
}

bool KeyWaiting(const rt::Program& p) {
  machine::Registers r;
  r.ah(KeyWaitingFn);
  p.machine().Interrupt(bios::KeyboardInt, r);
  return !r.Zero();
}

uint16_t ReadKeyWord(const rt::Program& p, bool enhanced) {
  machine::Registers r;
  do {
    r = {};
    r.ah(enhanced ? ReadEnhancedFn : ReadKeyFn);
    p.machine().Interrupt(bios::KeyboardInt, r);
  } while (r.ax == 0);
  return r.ax;
}

}  // namespace hotkeys
