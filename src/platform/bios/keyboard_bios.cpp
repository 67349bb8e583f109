// The BIOS keyboard: the INT 09h handler that turns port 60h bytes into shift flags and ring
// buffer words, and the INT 16h keyboard services that read them.
#include <optional>

#include "platform/bios/bda.h"
#include "platform/bios/bios.h"
#include "platform/bios/interrupts.h"
#include "platform/bios/keyboard_tables.h"

namespace bios {

namespace {

using machine::FarPtr;
using machine::Machine;
using machine::Memory;
using machine::Registers;

constexpr FarPtr KeyboardHandlerEntry{RomSegment, KeyboardRoutines + 0x000};
constexpr FarPtr KeyServiceEntry{RomSegment, KeyboardRoutines + 0x100};

constexpr uint8_t KeyboardAcknowledge = 0x80;  // port 61h bit 7: pulsed to take the byte (XT)
constexpr uint8_t SpeakerBits = 0x03;          // port 61h bits 0-1: timer gate and speaker data
constexpr uint8_t BreakPressed = 0x80;         // 0040:0071 bit 7
constexpr uint16_t BreakKey = 0x0000;          // what Ctrl-Break leaves in the buffer

// INT 16h functions. 10h-12h exist only in the BIOS of a machine with an enhanced keyboard.
enum class KeyFunction : uint8_t {
  Read = 0x00,
  Check = 0x01,
  ShiftFlags = 0x02,
  Store = 0x05,
  ReadEnhanced = 0x10,
  CheckEnhanced = 0x11,
  ShiftFlagsEnhanced = 0x12,
};
constexpr uint8_t StoreOk = 0;
constexpr uint8_t StoreFull = 1;

// Function 12h's high byte: which Ctrl and Alt key is down, the lock keys held, SysReq held.
namespace extended {
constexpr uint8_t LeftCtrl = 0x01;
constexpr uint8_t LeftAlt = 0x02;
constexpr uint8_t RightCtrl = 0x04;
constexpr uint8_t RightAlt = 0x08;
constexpr uint8_t LocksDown = 0x70;  // Scroll, Num and Caps Lock held, as in 0018h bits 4-6
constexpr uint8_t SysReq = 0x80;
}  // namespace extended

// --- The ring buffer: head and tail are offsets in segment 0040h, its bounds the words at
// 0080h and 0082h. One slot stays empty, so a full buffer holds one word less than its size.

uint16_t NextSlot(const Memory& mem, uint16_t slot) {
  uint16_t next = uint16_t(slot + 2);
  return next >= mem.Word(bda::KeyBufferEndPtr) ? mem.Word(bda::KeyBufferStartPtr) : next;
}

bool StoreKey(Memory& mem, uint16_t word) {
  uint16_t tail = mem.Word(bda::KeyBufferTail);
  uint16_t next = NextSlot(mem, tail);
  if (next == mem.Word(bda::KeyBufferHead)) return false;
  mem.SetWord(bda::At(tail), word);
  mem.SetWord(bda::KeyBufferTail, next);
  return true;
}

std::optional<uint16_t> HeadKey(const Memory& mem) {
  uint16_t head = mem.Word(bda::KeyBufferHead);
  if (head == mem.Word(bda::KeyBufferTail)) return std::nullopt;
  return mem.Word(bda::At(head));
}

void DropHead(Memory& mem) {
  mem.SetWord(bda::KeyBufferHead, NextSlot(mem, mem.Word(bda::KeyBufferHead)));
}

void EmptyBuffer(Memory& mem) {
  uint16_t start = mem.Word(bda::KeyBufferStartPtr);
  mem.SetWord(bda::KeyBufferHead, start);
  mem.SetWord(bda::KeyBufferTail, start);
}

// The first key the function may deliver, left in the buffer; the old functions drop the keys
// they do not know on the way.
std::optional<uint16_t> PeekKey(Memory& mem, bool enhanced) {
  while (auto word = HeadKey(mem)) {
    if (enhanced) return keyboard::ForEnhancedRead(*word);
    if (auto key = keyboard::ForStandardRead(*word)) return key;
    DropHead(mem);
  }
  return std::nullopt;
}

keyboard::KeyboardState ReadState(const Memory& mem) {
  return {mem.Byte(bda::ShiftFlags), mem.Byte(bda::ShiftFlags2), mem.Byte(bda::KeyboardFlags3),
          mem.Byte(bda::AltKeypad)};
}

void WriteState(Memory& mem, const keyboard::KeyboardState& s) {
  mem.SetByte(bda::ShiftFlags, s.shift);
  mem.SetByte(bda::ShiftFlags2, s.shift2);
  mem.SetByte(bda::KeyboardFlags3, s.flags3);
  mem.SetByte(bda::AltKeypad, s.altKeypad);
}

uint8_t ExtendedShiftFlags(const Memory& mem) {
  uint8_t flags2 = mem.Byte(bda::ShiftFlags2);
  uint8_t flags3 = mem.Byte(bda::KeyboardFlags3);
  uint8_t v = 0;
  if (flags2 & bda::shift2::LeftCtrl) v |= extended::LeftCtrl;
  if (flags2 & bda::shift2::LeftAlt) v |= extended::LeftAlt;
  if (flags3 & bda::kbd3::RightCtrl) v |= extended::RightCtrl;
  if (flags3 & bda::kbd3::RightAlt) v |= extended::RightAlt;
  v |= flags2 & extended::LocksDown;
  if (flags2 & bda::shift2::SysReq) v |= extended::SysReq;
  return v;
}

// --- The machine side.

void Beep(Machine& m) {
  uint8_t control = m.In(machine::port::SystemControl);
  m.Out(machine::port::SystemControl, uint8_t(control | SpeakerBits));
  m.Out(machine::port::SystemControl, uint8_t(control & ~SpeakerBits));
}

// As an XT does: pulse bit 7 of port 61h so the keyboard may send its next byte.
void AcknowledgeKeyboard(Machine& m) {
  uint8_t control = m.In(machine::port::SystemControl);
  m.Out(machine::port::SystemControl, uint8_t(control | KeyboardAcknowledge));
  m.Out(machine::port::SystemControl, control);
}

void CtrlBreak(Machine& m) {
  Memory& mem = m.memory();
  EmptyBuffer(mem);
  mem.SetByte(bda::BreakFlag, uint8_t(mem.Byte(bda::BreakFlag) | BreakPressed));
  Registers r;
  m.Interrupt(CtrlBreakInt, r);
  StoreKey(mem, BreakKey);
}

// The BIOS holds the interrupted program inside this interrupt until a key ends the pause;
// the keyboard interrupts that bring that key arrive while it waits.
void WaitWhilePaused(Machine& m) {
  while (m.memory().Byte(bda::ShiftFlags2) & bda::shift2::Pause) {
    m.Sti();
    m.WaitForKey(machine::WaitKind::KeyWait);
  }
}

// INT 09h. The caller's registers are left alone: an interrupt handler preserves them.
void KeyboardHandler(Machine& m) {
  Memory& mem = m.memory();
  uint8_t byte = m.In(machine::port::KeyboardData);
  m.MarkLatchTaken();
  AcknowledgeKeyboard(m);
  keyboard::KeyboardStep step = keyboard::DecodeScanByte(ReadState(mem), byte);
  WriteState(mem, step.state);
  if (step.action == keyboard::KeyAction::Store && !StoreKey(mem, step.key)) Beep(m);
  if (step.action == keyboard::KeyAction::CtrlBreak) CtrlBreak(m);
  m.Out(machine::port::PicCommand, machine::Pic::EndOfInterrupt);
  if (step.action == keyboard::KeyAction::PrintScreen) {
    Registers r;
    m.Interrupt(PrintScreenInt, r);
  }
  if (step.action == keyboard::KeyAction::Pause) WaitWhilePaused(m);
  // There is no power-on self test to run again: the restart the user asked for ends the machine.
  if (step.action == keyboard::KeyAction::Restart) throw machine::MachineStop{RestartStatus};
}

// Functions 00h and 10h wait with interrupts enabled: the wait is where the host brings keys
// and where the keyboard interrupts that store them are delivered.
uint16_t ReadKey(Machine& m, bool enhanced) {
  for (;;) {
    if (auto key = PeekKey(m.memory(), enhanced)) {
      DropHead(m.memory());
      return *key;
    }
    m.Sti();
    m.WaitForKey(machine::WaitKind::KeyWait);
  }
}

// Functions 01h and 11h: an empty buffer is a poll point, so a program that polls is fed (and
// counts as waiting) before it hears the answer.
std::optional<uint16_t> CheckKey(Machine& m, bool enhanced) {
  if (auto key = PeekKey(m.memory(), enhanced)) return key;
  m.WaitForKey(machine::WaitKind::KeyPoll);
  return PeekKey(m.memory(), enhanced);
}

// INT 16h. An unknown function (and 10h-12h without the enhanced keyboard) changes nothing.
void KeyService(Machine& m, Registers& r) {
  Memory& mem = m.memory();
  bool enhancedBios = m.config().enhancedKeyboard;
  m.Sti();
  switch (KeyFunction(r.ah())) {
    case KeyFunction::Read: r.ax = ReadKey(m, false); break;
    case KeyFunction::Check:
    case KeyFunction::CheckEnhanced: {
      bool enhanced = KeyFunction(r.ah()) == KeyFunction::CheckEnhanced;
      if (enhanced && !enhancedBios) break;
      auto key = CheckKey(m, enhanced);
      r.SetZero(!key);
      if (key) r.ax = *key;
      break;
    }
    case KeyFunction::ShiftFlags: r.al(mem.Byte(bda::ShiftFlags)); break;
    case KeyFunction::Store: r.al(StoreKey(mem, r.cx) ? StoreOk : StoreFull); break;
    case KeyFunction::ReadEnhanced:
      if (enhancedBios) r.ax = ReadKey(m, true);
      break;
    case KeyFunction::ShiftFlagsEnhanced:
      if (!enhancedBios) break;
      r.al(mem.Byte(bda::ShiftFlags));
      r.ah(ExtendedShiftFlags(mem));
      break;
    default: break;
  }
}

}  // namespace

ScanFate FateOf(const Machine& m, uint64_t serial) {
  std::optional<Machine::ScanTrack> track = m.TrackOf(serial);
  if (!track) return ScanFate::Unknown;
  if (track->taken) return ScanFate::SeenByBios;
  return track->delivered ? ScanFate::NotSeenByBios : ScanFate::Waiting;
}

void InstallKeyboardBios(Machine& m) {
  Memory& mem = m.memory();
  mem.SetByte(bda::ShiftFlags, 0);
  mem.SetByte(bda::ShiftFlags2, 0);
  mem.SetByte(bda::AltKeypad, 0);
  mem.SetByte(bda::KeyboardFlags3, m.config().enhancedKeyboard ? bda::kbd3::Enhanced : 0);
  mem.SetByte(bda::BreakFlag, 0);
  mem.Fill(bda::At(bda::KeyBufferStart).Linear(), bda::KeyBufferEnd - bda::KeyBufferStart, 0);
  mem.SetWord(bda::KeyBufferStartPtr, bda::KeyBufferStart);
  mem.SetWord(bda::KeyBufferEndPtr, bda::KeyBufferEnd);
  EmptyBuffer(mem);

  m.InstallRoutine(KeyboardHandlerEntry, [&m](Registers&) { KeyboardHandler(m); });
  m.InstallRoutine(KeyServiceEntry, [&m](Registers& r) { KeyService(m, r); });
  m.SetVector(KeyboardIrqInt, KeyboardHandlerEntry);
  m.SetVector(KeyboardInt, KeyServiceEntry);
}

}  // namespace bios
