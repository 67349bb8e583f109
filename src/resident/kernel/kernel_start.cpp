// The kernel's start: its place in the code area, its entry stubs, and what it captures of the
// machine at program start.
#include <cstring>

#include "platform/bios/bda.h"
#include "platform/dos/psp.h"
#include "platform/runtime/interrupts.h"
#include "resident/kernel/dos_calls.h"
#include "resident/kernel/kernel_internal.h"

namespace resident {

using detail::Entry;
using detail::Kernel;
using machine::Machine;
using machine::Registers;

namespace {

constexpr uint16_t Paragraph = 16;
constexpr uint16_t Dos3InDosOffset = 0x019C;
constexpr uint16_t Dos3OtherDistance = 0x01AA;

// The routine behind each entry stub; the lambdas keep the machine and the segment only.
void InstallEntries(Machine& m, uint16_t segment) {
  using namespace detail;
  Machine* mp = &m;
  auto install = [&](uint16_t offset, void (*handler)(Kernel, Registers&)) {
    m.InstallRoutine({segment, offset}, [mp, segment, handler](Registers& r) {
      handler(Kernel{*mp, segment}, r);
    });
  };
  struct Wrapped {
    Handler handler;
    uint16_t bit;
    Chained previous;
  };
  constexpr Wrapped Wrappers[] = {
      {Handler::Wrapper05, busy::PrintScreen, Chained::Int05},
      {Handler::Wrapper13, busy::Disk, Chained::Int13},
      {Handler::Wrapper25, busy::AbsoluteRead, Chained::Int25},
      {Handler::Wrapper26, busy::AbsoluteWrite, Chained::Int26},
      {Handler::Wrapper10, busy::Video, Chained::Int10},
      {Handler::Wrapper14, busy::Serial, Chained::Int14},
      {Handler::Wrapper17, busy::Printer, Chained::Int17},
  };
  for (const Wrapped& w : Wrappers) {
    m.InstallRoutine({segment, EntryOffset(w.handler)}, [mp, segment, w](Registers& r) {
      BusyWrapper(Kernel{*mp, segment}, r, w.bit, w.previous);
    });
  }
  install(EntryOffset(Handler::TimerHook), TimerHook);
  install(EntryOffset(Handler::KeyboardHook), KeyboardHook);
  install(EntryOffset(Handler::KeyServiceHook), KeyServiceHook);
  install(EntryOffset(Handler::IdleHook), IdleHook);
  m.memory().SetByte({segment, EntryOffset(Handler::BreakStub)}, machine::IretOpcode);
  install(EntryOffset(Handler::RemoteEntry), RemoteEntry);
  install(EntryOffset(Entry::CriticalErrorHook), CriticalErrorHook);
  install(EntryOffset(Entry::DosCallFilter), DosCallFilter);
  m.InstallRoutine({segment, EntryOffset(Entry::ResumePoint)}, [](Registers&) { throw PopupResumed{}; });
  install(EntryOffset(Entry::StayResidentWhole), StayResidentWhole);
  install(EntryOffset(Entry::StayResidentSwapped), StayResidentSwapped);
  install(EntryOffset(Entry::InitialSwapOut), InitialSwapOut);

  KernelBlock& b = BlockAt(m.memory(), segment);
  for (int h = 0; h < HandlerCount; ++h) b.handlers[h] = EntryOffset(h);
}

// The next paragraph of the code area: the kernel's segment starts there, its block at offset 0.
uint16_t ReserveKernel(const rt::Program& p) {
  const rt::ProcessState& s = p.runtime().process;
  uint32_t next = FarPtr{s.codeSegment, 0}.Linear() + s.codeUsed;
  uint32_t pad = (Paragraph - next % Paragraph) % Paragraph;
  if (pad) p.ReserveCode(pad);
  FarPtr at = p.ReserveCode(detail::KernelBytes);
  return at.seg;
}

}  // namespace

CriticalErrorLocation LocateCriticalError(uint16_t version, FarPtr inDos) {
  using namespace dos_version;
  CriticalErrorLocation where;
  auto at = [&](int delta) { return FarPtr{inDos.seg, uint16_t(inDos.off + delta)}; };
  if (version < Dos2) return where;
  where.set = true;
  if (version < Dos3) {
    where.address = at(1);
    where.dos3OrLater = 0;
  } else if (version == Dos3) {
    where.address = inDos.off == Dos3InDosOffset ? at(-1) : at(-Dos3OtherDistance);
  } else if (version < Dos3_10) {
    where.address = inDos;
    where.known = 0;
  } else if (version < Dos5) {
    where.address = at(-1);
  } else {
    where.address = inDos;
    where.known = 0;
  }
  return where;
}

void KernelStart(const rt::Program& p, KernelEntries& published) {
  Machine& m = p.machine();
  auto& mem = m.memory();
  uint16_t segment = ReserveKernel(p);
  mem.Fill(FarPtr{segment, 0}.Linear(), detail::KernelBytes, 0);
  KernelBlock& b = BlockAt(mem, segment);
  b.kernelStackPointer = InternalStackBytes;
  b.RequestTimeout = RequestTimeoutTicks;
  b.criticalErrorKnown = 1;
  b.dos3OrLater = 1;
  detail::SwapFieldsStart(b);
  b.programDataSegment = p.dataSegment();
  InstallEntries(m, segment);
  b.swapAreaStart = detail::KernelBytes;
  Kernel k{m, segment};

  b.NetworkAtStart = detail::NetworkGuard(k) ? 1 : 0;
  if (!dos_call::GetVector(m, rt::MouseInt).IsNull()) {
    Registers reset;
    reset.ax = rt::mouse_fn::Reset;
    m.Interrupt(rt::MouseInt, reset);
    b.mousePresent = reset.ax == rt::mouse_fn::Present;
  }
  b.programDta = dos_call::Dta(m);
  b.programPsp = p.psp();
  b.blockSize = uint16_t(mem.At<dos::Psp>({b.programPsp, 0}).blockEnd - b.programPsp);
  b.enhancedKeyboard = (mem.Byte(bios::bda::KeyboardFlags3) & bios::bda::kbd3::Enhanced) ? 1 : 0;

  for (int i = 0; i < ChainedCount; ++i) b.previousVectors[i] = dos_call::GetVector(m, ChainedInterrupts[i]);
  for (int i = 0; i < RuntimeCount; ++i) b.runtimeVectors[i] = dos_call::GetVector(m, RuntimeInterrupts[i]);
  Registers version = dos_call::Function(m, rt::dos_fn::Version);
  b.dosVersion = uint16_t(version.al() << 8 | version.ah());
  Registers inDos = dos_call::Function(m, rt::dos_fn::InDosAddress);
  b.inDosAddress = {inDos.es, inDos.bx};

  CriticalErrorLocation where = LocateCriticalError(b.dosVersion, b.inDosAddress);
  if (where.set) {
    b.criticalErrorAddress = where.address;
    b.criticalErrorKnown = where.known;
    b.dos3OrLater = where.dos3OrLater;
  }

  published.kernelBlock = {segment, 0};
  published.stayResidentWhole = k.At(EntryOffset(Entry::StayResidentWhole));
  published.stayResidentSwapped = k.At(EntryOffset(Entry::StayResidentSwapped));
  published.initialSwapOut = k.At(EntryOffset(Entry::InitialSwapOut));
  published.swapAreaStart = k.At(b.swapAreaStart);
}

void SaveIvt(Machine& m, uint16_t kernelSegment) {
  KernelBlock& b = BlockAt(m.memory(), kernelSegment);
  for (int n = 0; n < 256; ++n) b.IvtSnapshot[n] = m.Vector(uint8_t(n));
}

void ExchangeIvt(Machine& m, uint16_t kernelSegment) {
  KernelBlock& b = BlockAt(m.memory(), kernelSegment);
  m.Cli();
  for (int n = 0; n < 256; ++n) {
    FarPtr live = m.Vector(uint8_t(n));
    m.SetVector(uint8_t(n), b.IvtSnapshot[n]);
    b.IvtSnapshot[n] = live;
  }
  m.Sti();
}

}  // namespace resident
