// The handlers the manager installs: the busy wrappers, the timer, the keyboard, the keyboard
// services and the DOS idle call. Each guards its own re-entry with its busy bit and chains to
// the handler that was in place when the kernel started; "jumping" to it hands the caller's
// registers over and lets its answer go straight back, "calling" it keeps the handler going.
#include "platform/bios/bda.h"
#include "platform/runtime/interrupts.h"
#include "resident/kernel/kernel_internal.h"

namespace resident::detail {

namespace {

constexpr uint16_t KeyboardData = 0x60;
constexpr uint16_t SystemControl = 0x61;
constexpr uint8_t KeyboardAcknowledge = 0x80;  // port 61h bit 7
constexpr uint16_t PicCommand = 0x20;
constexpr uint8_t EndOfInterrupt = 0x20;
constexpr uint8_t ShiftBits = 0x0F;  // right Shift, left Shift, Ctrl, Alt

constexpr uint8_t CheckOffset = rt::key_fn::Check - rt::key_fn::Read;  // a read's check is its number + 1

// The key goes no further: the keyboard is acknowledged as an XT's BIOS would, and the
// interrupt controller gets its end of interrupt.
void SwallowKey(Machine& m) {
  uint8_t control = m.In(SystemControl);
  m.Out(SystemControl, uint8_t(control | KeyboardAcknowledge));
  m.Out(SystemControl, control);
  m.Out(PicCommand, EndOfInterrupt);
}

// The instance query of other copies: answered only while this copy is registered.
bool AnswerInstanceQuery(Kernel k, Registers& r) {
  InstanceRecord& record = k.b().instance;
  if (!record.active) return false;
  FarPtr at = k.InstanceAddress();
  if (r.ax == InstanceQuery) {
    r.ax = InstanceAnswer(InstanceQuery);
    r.es = at.seg;
    r.di = at.off;
  } else {
    r.ax = InstanceAnswer(InstanceQueryByArea);
    k.m.memory().SetFar(bios::bda::InterApplication, at);
  }
  record.previous = {};
  return true;
}

}  // namespace

void BusyWrapper(Kernel k, Registers& r, uint16_t bit, Chained chained) {
  Machine& m = k.m;
  m.Cli();
  KernelBlock& b = k.b();
  FarPtr previous = k.Previous(chained);
  if (b.BusyFlags & bit) {
    m.Call(previous, r);
    return;
  }
  // The caller's flags come back as the previous handler left them (carry, zero ...): for INT
  // 25h and 26h the flags word they leave behind is the caller's to find, as those require.
  BusyBit busy(b, bit);
  m.CallHandler(previous, r);
}

void CountDownRequest(KernelBlock& b) {
  if (--b.PopupRequest == 0) b.slots[b.RequestedSlot - 1].active = 0;  // expired: the key may come again
}

void TimerHook(Kernel k, Registers& r) {
  Machine& m = k.m;
  KernelBlock& b = k.b();
  FarPtr previous = k.Previous(Chained::Int08);
  if (b.PopupRequest == 0) {
    m.Call(previous, r);
    return;
  }
  if (b.BusyFlags & busy::Timer) {
    CountDownRequest(b);
    m.Call(previous, r);
    return;
  }
  {
    BusyBit busy(b, busy::Timer);
    m.CallHandler(previous, r);
    m.Cli();
  }
  if (b.PopupRequest == 0) return;
  if (b.BusyFlags != 0) {
    CountDownRequest(b);
    return;
  }
  TryPopup(k, r);
}

void KeyboardHook(Kernel k, Registers& r) {
  Machine& m = k.m;
  m.Sti();
  KernelBlock& b = k.b();
  uint8_t shift = uint8_t(m.memory().Byte(bios::bda::ShiftFlags) & ShiftBits);
  uint8_t scan = m.In(KeyboardData);
  if (scan <= HighestHotkeyScan && b.hotkeySlot[scan] != 0 && b.hotkeyMask[scan] == shift) {
    m.Cli();
    uint8_t slot = b.hotkeySlot[scan];
    PopupSlot& s = b.slots[slot - 1];
    if (b.PopupsEnabled == 1 && s.active == 0 && b.PopupRequest == 0) {
      s.active = 1;
      b.RequestedSlot = slot;
      b.PopupRequest = b.RequestTimeout;
    }
    m.Sti();
    SwallowKey(m);  // requested or not, the previous handler never sees the hot key
    return;
  }
  FarPtr previous = k.Previous(Chained::Int09);
  if (b.BusyFlags & busy::Keyboard) {
    m.Call(previous, r);
    return;
  }
  BusyBit busy(b, busy::Keyboard);
  m.CallHandler(previous, r);
}

void KeyServiceHook(Kernel k, Registers& r) {
  Machine& m = k.m;
  m.Sti();
  KernelBlock& b = k.b();
  FarPtr previous = k.Previous(Chained::Int16);
  if (r.ax == InstanceQuery || r.ax == InstanceQueryByArea) {
    if (!AnswerInstanceQuery(k, r)) m.Call(previous, r);
    return;
  }
  if (b.BusyFlags & busy::KeyService) {
    m.Call(previous, r);
    return;
  }
  const Registers request = r;
  uint8_t function = r.ah();
  // A wait becomes polls, and a pending pop-up starts between two of them.
  if (function == rt::key_fn::Read || (function == rt::key_fn::ReadEnhanced && b.enhancedKeyboard)) {
    for (;;) {
      Registers poll = request;
      poll.ah(uint8_t(function + CheckOffset));
      {
        BusyBit busy(b, busy::KeyService);
        m.CallHandler(previous, poll);
      }
      bool available = !poll.Zero();
      m.Cli();
      if (b.BusyFlags == 0 && TryPopup(k, r) == PopupOutcome::Released) {
        // This copy is gone: the handler before it serves the wait.
        r = request;
        m.Call(previous, r);
        return;
      }
      if (available) break;
    }
  }
  {
    BusyBit busy(b, busy::KeyService);
    m.CallHandler(previous, r);
  }
  m.Cli();
  if (b.BusyFlags == 0) TryPopup(k, r);
}

void IdleHook(Kernel k, Registers& r) {
  Machine& m = k.m;
  m.Cli();
  KernelBlock& b = k.b();
  FarPtr previous = k.Previous(Chained::Int28);
  if (b.PopupRequest == 0 || (b.BusyFlags & busy::Idle)) {
    m.Call(previous, r);
    return;
  }
  m.Sti();
  // Inside INT 28h DOS waits for a key with InDOS at 1; any deeper it is busy.
  if (k.InDosByte() >= 2 || (b.criticalErrorKnown == 1 && k.CriticalErrorByte() != 0)) {
    m.Call(previous, r);
    return;
  }
  {
    BusyBit busy(b, busy::Idle);
    m.CallHandler(previous, r);
    m.Cli();
  }
  if (b.PopupRequest == 0 || (b.BusyFlags & busy::Popup)) return;
  b.PopupsEnabled = 0;
  PopupFromRequest(k, r);
}

}  // namespace resident::detail
