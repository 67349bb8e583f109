// The BIOS timer: the INT 08h handler that counts the 18.2 Hz ticks of IRQ 0 in the data area
// and hands each tick to programs through INT 1Ch.
#include "platform/bios/bda.h"
#include "platform/bios/bios.h"
#include "platform/bios/interrupts.h"

namespace bios {

namespace {

using machine::FarPtr;
using machine::Machine;
using machine::Registers;

constexpr FarPtr TimerHandlerEntry{RomSegment, TimerRoutines + 0x000};

// 1800B0h ticks make 24 hours: at that count the day is over and the count starts again.
constexpr uint32_t TicksPerDay = 0x1800B0;
constexpr uint8_t MidnightPassed = 1;

struct TickCount {
  uint32_t ticks;
  bool passedMidnight;
};

TickCount Advance(uint32_t ticks, uint64_t by) {
  uint64_t next = uint64_t(ticks) + by;
  if (next >= TicksPerDay) return {uint32_t(next % TicksPerDay), true};
  return {uint32_t(next), false};
}

void Count(Machine& m, uint64_t ticks) {
  auto& mem = m.memory();
  TickCount next = Advance(mem.Dword(bda::TimerTicks), ticks);
  mem.SetDword(bda::TimerTicks, next.ticks);
  if (next.passedMidnight) mem.SetByte(bda::TimerOverflow, MidnightPassed);
}

// INT 08h. The tick is counted before INT 1Ch runs, and the end of interrupt follows it, so a
// program's tick handler runs inside the timer interrupt. The caller's registers are kept.
void TimerHandler(Machine& m) {
  Count(m, 1);
  Registers r;
  m.Interrupt(UserTickInt, r);
  m.Out(machine::port::PicCommand, machine::Pic::EndOfInterrupt);
}

}  // namespace

void InstallTimerBios(Machine& m) {
  m.memory().SetDword(bda::TimerTicks, 0);
  m.memory().SetByte(bda::TimerOverflow, 0);
  m.InstallRoutine(TimerHandlerEntry, [&m](Registers&) { TimerHandler(m); });
  m.SetVector(TimerIrqInt, TimerHandlerEntry);
}

bool TimerUnhooked(const Machine& m) {
  return m.Vector(TimerIrqInt) == TimerHandlerEntry && m.Vector(UserTickInt) == DummyIret;
}

void CatchUpTicks(Machine& m, uint64_t ticks) {
  if (ticks > 0) Count(m, ticks);
}

}  // namespace bios
