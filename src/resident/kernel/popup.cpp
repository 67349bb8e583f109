// The pop-up: whether it may start, the sequence that switches DOS's state over to the program
// and back, the handlers it installs for its own time, the remote entry and the release.
#include "platform/dos/programs.h"
#include "platform/dos/psp.h"
#include "platform/runtime/interrupts.h"
#include "platform/runtime/run_errors.h"
#include "resident/kernel/dos_calls.h"
#include "resident/kernel/kernel_internal.h"

namespace resident::detail {

namespace {

using dos_call::GetVector;
using dos_call::SetVector;
using rt::CriticalErrorInt;
using rt::CtrlBreakInt;
using rt::CtrlCInt;
using rt::DosInt;
namespace critical = rt::critical;
namespace mouse_fn = rt::mouse_fn;

constexpr uint8_t Dos2Busy = 0xFF;  // DOS 2 keeps its own stack for the PSP calls while this is set
constexpr uint8_t BinderyAccessLevel = 0x46;
constexpr uint16_t AccessLevelReply = 5;

bool Dos2(const KernelBlock& b) {
  return !b.dos3OrLater;
}

void SetCriticalErrorByte(Kernel k, uint8_t v) {
  k.m.memory().SetByte(k.b().criticalErrorAddress, v);
}

// Under DOS 2 the PSP functions are safe inside DOS only with the critical-error byte set.
void SwitchPsp(Kernel k, uint16_t psp) {
  bool dos2 = Dos2(k.b());
  if (dos2) SetCriticalErrorByte(k, Dos2Busy);
  dos_call::SetCurrentPsp(k.m, psp);
  if (dos2) SetCriticalErrorByte(k, 0);
}

void SelectRequestedSlot(KernelBlock& b) {
  b.currentSlot = b.RequestedSlot;
  b.currentProcedure = b.slots[b.RequestedSlot - 1].procedure;
}

void Mouse(Kernel k, uint16_t function) {
  Registers r;
  r.ax = function;
  k.m.Interrupt(rt::MouseInt, r);
}

// Conventional mode: what the foreground had in the vectors the pop-up takes over, kept, and
// the kernel's break and critical-error handlers in place.
void TakeOverVectors(Kernel k) {
  KernelBlock& b = k.b();
  if (b.UnloadRequested == 0) {
    for (int i = 0; i < PopupVectorCount; ++i) b.keptVectors[i] = GetVector(k.m, PopupInterrupts[i]);
  }
  SetPopupHandlers(k);
}

void GiveBackVectors(Kernel k) {
  KernelBlock& b = k.b();
  for (int i = 0; i < PopupVectorCount; ++i) SetVector(k.m, PopupInterrupts[i], b.keptVectors[i]);
}

// The procedure, called far with the program's data segment and interrupts enabled, on the
// stack the running registers hold. Its termination stops here.
void CallPopupProcedure(Kernel k, Registers& r) {
  KernelBlock& b = k.b();
  Registers call;
  call.ds = r.ds;
  call.es = r.es;
  call.flags = uint16_t(r.flags | machine::flag::Interrupt);
  try {
    try {
      k.m.Call(b.currentProcedure, call);
    } catch (const dos::ProgramEnd&) {
      // The procedure ended through DOS, past the exit chain: the manager's exit step decides
      // what becomes of the copy, as it does inside the chain.
      if (!b.terminationStep.IsNull()) {
        Registers step;
        step.ds = b.programDataSegment;
        k.m.Call(b.terminationStep, step);
      }
    }
  } catch (const PopupResumed&) {
  }
  // The resume point, on the stack recorded at the call.
  r.ss = b.resumeStack.seg;
  r.sp = b.resumeStack.off;
}

}  // namespace

void SetPopupHandlers(Kernel k) {
  KernelBlock& b = k.b();
  SetVector(k.m, CtrlBreakInt, HandlerAddress(b, k.segment, Handler::BreakStub));
  SetVector(k.m, CtrlCInt, HandlerAddress(b, k.segment, Handler::BreakStub));
  SetVector(k.m, CriticalErrorInt, k.At(EntryOffset(Entry::CriticalErrorHook)));
}

PopupOutcome TryPopup(Kernel k, Registers& r) {
  KernelBlock& b = k.b();
  if (b.PopupsEnabled == 0 || b.PopupRequest == 0 || b.BusyFlags != 0) return PopupOutcome::NotStarted;
  b.PopupsEnabled = 0;
  if (k.InDosByte() != 0 || k.CriticalErrorByte() != 0) {
    b.PopupsEnabled = 1;  // the request stays pending
    return PopupOutcome::NotStarted;
  }
  return PopupFromRequest(k, r);
}

PopupOutcome PopupFromRequest(Kernel k, Registers& r) {
  KernelBlock& b = k.b();
  b.PopupRequest = 0;
  k.m.Sti();
  Registers saved = r;
  SelectRequestedSlot(b);
  uint8_t slot = b.RequestedSlot;
  SequenceEnd end = PopupSequence(k, r);
  if (!end.released) b.slots[slot - 1].active = 0;
  r = saved;
  if (end.released) return PopupOutcome::Released;
  b.PopupsEnabled = 1;
  return PopupOutcome::Ended;
}

SequenceEnd PopupSequence(Kernel k, Registers& r, Caller caller) {
  Machine& m = k.m;
  KernelBlock& b = k.b();
  SequenceEnd end;
  if (b.NetworkAtStart != 1 && NetworkGuard(k)) return end;
  b.BusyFlags = uint16_t(b.BusyFlags | busy::Popup);

  b.interruptedStack = {r.ss, r.sp};
  r.ss = k.segment;
  r.sp = b.kernelStackPointer;

  b.savedPsp = dos_call::CurrentPsp(m);
  SwitchPsp(k, b.programPsp);

  bool broughtIn = SwapFileCheck(k);
  if (broughtIn && b.SwapActive) {
    broughtIn = SwapIn(k, r);
    if (!broughtIn) RefusalBeep(k);
  } else if (broughtIn) {
    TakeOverVectors(k);
  }
  // An unload must not depend on the image: without it, the kept part unloads the copy itself.
  if (!broughtIn && caller == Caller::Remote) UnloadWithoutImage(k);
  if (broughtIn) {
    b.kernelStackPointer = r.sp;
    const PopupSlot& slot = b.slots[b.currentSlot - 1];
    r.ss = slot.stack.seg;
    r.sp = slot.stack.off;

    b.savedInt21 = GetVector(m, DosInt);
    b.savedBreakState = dos_call::BreakState(m);
    dos_call::SetBreakState(m, 0);
    for (int i = 0; i < RuntimeCount; ++i) SetVector(m, RuntimeInterrupts[i], b.runtimeVectors[i]);
    SetVector(m, rt::OverlayInt, b.overlayVector);
    SetVector(m, DosInt, k.At(EntryOffset(Entry::DosCallFilter)));
    b.savedDta = dos_call::Dta(m);
    dos_call::SetDta(m, b.programDta);

    r.ds = b.programDataSegment;
    b.resumeStack = {r.ss, r.sp};
    b.resumePoint = k.At(EntryOffset(Entry::ResumePoint));
    if (b.mousePresent) Mouse(k, mouse_fn::Hide);

    CallPopupProcedure(k, r);

    SetVector(m, DosInt, b.savedInt21);
    r.ss = k.segment;
    r.sp = b.kernelStackPointer;
    if (b.SwapActive) {
      SwapOut(k);
    } else {
      GiveBackVectors(k);
    }
    if (b.mousePresent) Mouse(k, mouse_fn::Show);
    dos_call::SetDta(m, b.savedDta);
    dos_call::SetBreakState(m, b.savedBreakState);
  }

  SwitchPsp(k, b.savedPsp);
  r.ss = b.interruptedStack.seg;
  r.sp = b.interruptedStack.off;
  r.ds = b.programDataSegment;
  b.BusyFlags = uint16_t(b.BusyFlags & ~busy::Popup);

  end.unloadResult = b.instance.unloadResult;
  if (b.UnloadRequested) {
    ReleaseCopy(k);
    end.released = true;  // from here on the block is DOS's: not a byte of it is read again
  }
  return end;
}

bool NetworkGuard(Kernel k) {
  KernelBlock& b = k.b();
  b.networkRequest = {1, BinderyAccessLevel};
  b.networkReply = {AccessLevelReply, 0, {0, 0, 0, 0}};
  Registers r;
  r.ah(rt::dos_fn::Bindery);
  r.ds = r.es = k.segment;
  r.si = uint16_t(offsetof(KernelBlock, networkRequest));
  r.di = uint16_t(offsetof(KernelBlock, networkReply));
  r = dos_call::Call(k.m, r);
  const uint8_t* object = b.networkReply.objectNumber;
  bool someone = object[0] | object[1] | object[2] | object[3];
  return r.al() == 0 && someone;
}

void CriticalErrorHook(Kernel k, Registers& r) {
  KernelBlock& b = k.b();
  // As the run-time's error number: the run-time's own DOS calls take it for one.
  b.criticalErrorCode = uint8_t((r.di & critical::CodeMask) + rt::io::CriticalBase);
  r.al(b.dos3OrLater ? critical::Fail : critical::Ignore);
}

void DosCallFilter(Kernel k, Registers& r) {
  KernelBlock& b = k.b();
  uint16_t entryFlags = r.flags;
  b.criticalErrorCode = 0;
  k.m.CallHandler(b.savedInt21, r);
  bool carry = r.Carry();
  r.flags = entryFlags;
  if (b.criticalErrorCode != 0) {
    r.ax = b.criticalErrorCode;
    b.criticalErrorCode = 0;
    carry = true;
  }
  r.SetCarry(carry);
}

void RemoteEntry(Kernel k, Registers& r) {
  KernelBlock& b = k.b();
  if (b.RemoteSlot == 0) return;
  Registers saved = r;
  b.RequestedSlot = b.RemoteSlot;
  SelectRequestedSlot(b);
  SequenceEnd end = PopupSequence(k, r, Caller::Remote);
  r = saved;
  // The unload result goes back in DX:AX, read before the copy was released: the caller has
  // it without reading the record, which may now be free memory.
  r.ax = uint16_t(end.unloadResult);
  r.dx = uint16_t(uint32_t(end.unloadResult) >> 16);
}

void StayResidentWhole(Kernel k, Registers& r) {
  Registers keep;
  keep.ah(rt::dos_fn::Keep);
  keep.al(r.al());
  keep.dx = r.dx;
  dos_call::Call(k.m, keep);
}

void ReleaseCopy(Kernel k) {
  KernelBlock& b = k.b();
  uint16_t psp = b.programPsp;
  uint16_t environment = k.m.memory().At<dos::Psp>({psp, 0}).environment;
  dos_call::FreeBlock(k.m, environment);
  ReleaseSwapStorage(k);
  dos_call::FreeBlock(k.m, psp);
}

}  // namespace resident::detail
