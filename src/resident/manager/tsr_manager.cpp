// The TSR manager: start-up, hooks, pop-up slots, residency, unloading and the exit step.
#include "resident/manager/tsr_manager.h"

#include <cstring>

#include "datasegment/manager_state.h"
#include "datasegment/morvel.h"
#include "platform/machine/fault.h"
#include "platform/runtime/exit_chain.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/interrupts.h"
#include "platform/runtime/runtime_state.h"
#include "resident/kernel/dos_calls.h"
#include "resident/manager/swap_setup.h"

namespace resident {

using dos_call::GetVector;
using dos_call::SetVector;
using machine::Registers;

namespace {

constexpr int TimerPatchSteps = 100;
constexpr uint8_t TimerSignature[] = {'S', 'K', 'B', 'I'};
constexpr uint8_t TimerSequence[] = {0x8C, 0xCB, 0x3B, 0xC3};  // MOV BX,CS / CMP AX,BX
constexpr uint8_t ShortJz = 0x74;
constexpr uint8_t ShortJmp = 0xEB;

constexpr std::string_view CannotInstall = "Unable to install TSR manager\r\n";

struct HookRow {
  int index;
  Chained interrupt;
  Handler handler;
};
// In the order they are made; the second table's only under DOS 10 and later.
constexpr HookRow HookTable[] = {
    {1, Chained::Int05, Handler::Wrapper05},      {2, Chained::Int08, Handler::TimerHook},
    {3, Chained::Int09, Handler::KeyboardHook},   {5, Chained::Int13, Handler::Wrapper13},
    {7, Chained::Int16, Handler::KeyServiceHook}, {9, Chained::Int25, Handler::Wrapper25},
    {10, Chained::Int26, Handler::Wrapper26},     {11, Chained::Int28, Handler::IdleHook},
};
constexpr HookRow Dos10HookTable[] = {{4, Chained::Int10, Handler::Wrapper10},
                                      {6, Chained::Int14, Handler::Wrapper14},
                                      {8, Chained::Int17, Handler::Wrapper17}};

ManagerState& State(Morvel& m) {
  return m.data().manager;
}
uint16_t KernelSegment(Morvel& m) {
  return State(m).kernel.kernelBlock.seg;
}
FarPtr InstanceAddress(Morvel& m) {
  return {KernelSegment(m), uint16_t(offsetof(KernelBlock, instance))};
}

// The run-time as it stood when pop-ups became possible: what a termination inside a pop-up
// that leaves the copy resident puts back.
void RecordResumeState(Morvel& m) {
  ManagerState& s = State(m);
  const rt::RuntimeData& rd = m.runtime();
  s.resumeStateRecorded = 1;
  s.exitChainHead = rd.exit.exitProc;
  s.heapRecorded = rd.heap.freeList.IsNull() ? 1 : 0;
  s.heap = rd.heap;
}

void UndoTermination(Morvel& m) {
  ManagerState& s = State(m);
  rt::RuntimeData& rd = m.runtime();
  if (s.resumeStateRecorded) rd.exit.exitProc = s.exitChainHead;
  rd.exit.exitCode = 0;
  rd.exit.halting = 0;
  rd.exit.errorCode = 0;
  std::memset(rd.exit.errorFile, 0, sizeof rd.exit.errorFile);
  rd.io.pending = 0;
  rd.io.criticalCode = 0;
  rd.console.hasPendingScan = 0;
  // Whatever the cut-short visit took from the heap goes back with it.
  if (s.heapRecorded) rd.heap = s.heap;
}

// The exact inverse of UnregisterInstance: the record back between its neighbours.
void ReinstateInstance(Morvel& m) {
  KernelBlock& b = Kernel(m);
  InstanceRecord& record = b.instance;
  FarPtr self = InstanceAddress(m);
  auto& mem = m.memory();
  if (!record.next.IsNull()) mem.At<InstanceRecord>(record.next).previous = self;
  if (!record.previous.IsNull()) mem.At<InstanceRecord>(record.previous).next = self;
  record.active = 1;
}

// The pop-up goes on at its resume point, on the stack recorded at the procedure's call.
[[noreturn]] void ResumePopup(Morvel& m) {
  Registers r;
  r.ds = m.dataSegment();
  m.machine().Call(Kernel(m).resumePoint, r);
  throw machine::Fault("the kernel's resume point did not resume the pop-up");
}

// The exit step for a termination inside a running pop-up.
[[noreturn]] void ExitInsidePopup(Morvel& m) {
  KernelBlock& b = Kernel(m);
  bool wasRegistered = b.instance.active;
  uint8_t wasEnabled = b.PopupsEnabled;
  UnregisterInstance(m);
  DisablePopups(m);
  if (UnloadTsr(m)) ResumePopup(m);  // the kernel releases the copy when the pop-up ends
  if (wasRegistered) ReinstateInstance(m);
  b.PopupsEnabled = wasEnabled;
  UndoTermination(m);
  ResumePopup(m);
}

}  // namespace

FarPtr CurrentStack(Morvel& m) {
  const Registers& r = m.machine().Running();
  return {r.ss, r.sp};
}

bool PopupRunning(Morvel& m) {
  return !State(m).kernel.kernelBlock.IsNull() && (Kernel(m).BusyFlags & busy::Popup);
}

void EndPopupStayingResident(Morvel& m) {
  UndoTermination(m);
  ResumePopup(m);
}

void ManagerStart(Morvel& m) {
  rt::AddExitProc(m, [](rt::Program& p) {
    Morvel program(p.machine(), p.dataSegment());
    ManagerExit(program);
  });
}

void TimerPatch(Morvel& m) {
  ManagerState& s = State(m);
  machine::Machine& mach = m.machine();
  auto& mem = m.memory();
  FarPtr handler = GetVector(mach, rt::TimerInt);
  auto byteAt = [&](int delta) { return mem.Byte({handler.seg, uint16_t(handler.off + delta)}); };
  for (int i = 0; i < 4; ++i) {
    if (byteAt(i - 4) != TimerSignature[i]) return;
  }
  if (byteAt(-5) == machine::RetfOpcode) return;
  s.TimerPatchPending = 1;
  int position = 0;
  for (int step = 0; step < TimerPatchSteps; ++step) {
    bool found = true;
    for (int i = 0; i < 4; ++i) found = found && byteAt(position + i) == TimerSequence[i];
    if (found) {
      position += 4;
      uint8_t jump = byteAt(position);
      if (jump == ShortJz || jump == ShortJmp) {
        bool enabled = mach.InterruptsEnabled();
        mach.Cli();
        mem.SetByte({handler.seg, uint16_t(handler.off + position)}, ShortJmp);
        if (enabled) mach.Sti();
        s.TimerPatchPending = 0;
      }
    }
    position += 1;
  }
}

void InstallManager(Morvel& m) {
  ManagerState& s = State(m);
  s.ManagerActive = 1;
  if (s.hooksInstalled) return;
  machine::Machine* mp = &m.machine();
  uint16_t dataSegment = m.dataSegment();
  s.remoteUnloadProc = m.InstallRoutine([mp, dataSegment](Registers&) {
    Morvel program(*mp, dataSegment);
    RemoteUnloadProc(program);
  });
  s.terminationStep = m.InstallRoutine([mp, dataSegment](Registers&) {
    Morvel program(*mp, dataSegment);
    if (State(program).ManagerActive) ExitInsidePopup(program);
  });
  KernelBlock& b = Kernel(m);
  b.terminationStep = s.terminationStep;

  TimerPatch(m);
  auto make = [&](const HookRow& row) {
    FarPtr handler = HandlerAddress(b, KernelSegment(m), row.handler);
    if (HookVector(m, row.index, ChainedInterrupt(row.interrupt), handler)) return;
    dos_call::WriteStdout(m.machine(), CannotInstall);
    rt::Halt(m, 1);  // the exit step removes the hooks already made
  };
  for (const HookRow& row : HookTable) make(row);
  // In the OS/2 compatibility box video, serial and printer are wrapped too.
  if (b.dosVersion >= dos_version::Dos10) {
    for (const HookRow& row : Dos10HookTable) make(row);
  }
  s.hooksInstalled = 1;
}

bool HookVector(Morvel& m, int index, uint8_t interrupt, FarPtr handler) {
  if (index < 1 || index > HookCount) return false;
  HookRecord& h = Kernel(m).hooks[index - 1];
  if (h.inUse) return false;
  h.interrupt = interrupt;
  h.previous = GetVector(m.machine(), interrupt);
  h.handler = handler;
  SetVector(m.machine(), interrupt, handler);
  h.inUse = 1;
  return true;
}

void UnhookVector(Morvel& m, int index) {
  if (index < 1 || index > HookCount) return;
  HookRecord& h = Kernel(m).hooks[index - 1];
  if (!h.inUse) return;
  SetVector(m.machine(), h.interrupt, h.previous);
  h.inUse = 0;
  h.previous = {};
}

void RemoveHooks(Morvel& m) {
  UnhookAll(m.machine(), Kernel(m));
}

void RestoreHooksInSnapshot(Morvel& m) {
  KernelBlock& b = Kernel(m);
  for (int index = HookCount; index >= 1; --index) {
    const HookRecord& h = b.hooks[index - 1];
    if (h.inUse) b.IvtSnapshot[h.interrupt] = h.previous;
  }
}

uint16_t MinResidentParagraphs(Morvel& m) {
  return uint16_t(m.heap().Top().seg - m.psp() + 1);
}

uint16_t MaxResidentParagraphs(Morvel& m) {
  return uint16_t(m.memory().Word({m.psp(), 2}) - m.psp());
}

void SetSwapMessages(Morvel& m, bool show) {
  Kernel(m).ShowSwapMessages = show ? 1 : 0;
}

bool AllocatePopupSlot(Morvel& m, FarPtr procedure, FarPtr stack, uint8_t& slot) {
  KernelBlock& b = Kernel(m);
  for (int n = 1; n <= PopupSlotCount; ++n) {
    PopupSlot& s = b.slots[n - 1];
    if (!s.procedure.IsNull()) continue;
    s.procedure = procedure;
    s.stack = stack;
    s.active = 0;
    slot = uint8_t(n);
    return true;
  }
  return false;
}

bool DefinePopup(Morvel& m, uint16_t hotkey, FarPtr procedure, FarPtr stack) {
  KernelBlock& b = Kernel(m);
  uint8_t scan = uint8_t(hotkey);
  uint8_t mask = uint8_t(hotkey >> 8);
  if (scan == 0 || scan > HighestHotkeyScan) return false;
  if (b.hotkeySlot[scan] != 0) return false;
  uint8_t slot = 0;
  if (!AllocatePopupSlot(m, procedure, stack, slot)) return false;
  b.hotkeyMask[scan] = mask;
  b.hotkeySlot[scan] = slot;
  return true;
}

void EnablePopups(Morvel& m) {
  ManagerState& s = State(m);
  KernelBlock& b = Kernel(m);
  b.PopupsEnabled = 1;
  if (!s.overlayCaptured) {
    b.overlayVector = GetVector(m.machine(), rt::OverlayInt);
    s.overlayCaptured = 1;
  }
  RecordResumeState(m);
}

void DisablePopups(Morvel& m) {
  Kernel(m).PopupsEnabled = 0;
}

void GoResident(Morvel& m, uint16_t paragraphs, uint8_t exitCode, std::string_view swapFile1,
                std::string_view swapFile2, bool swapping) {
  ManagerState& s = State(m);
  KernelBlock& b = Kernel(m);
  rt::HeapState& heap = m.runtime().heap;
  s.swapFile1 = swapFile1;
  s.swapFile2 = swapFile2;
  FarPtr heapEnd = heap.end;
  uint8_t enabled = b.PopupsEnabled;
  b.PopupsEnabled = 0;
  FarPtr keptEnd{uint16_t(m.psp() + paragraphs), 0};
  auto fail = [&] {
    heap.end = heapEnd;
    s.Resident = 0;
    b.PopupsEnabled = enabled;
  };
  if (s.TimerPatchPending || paragraphs < MinResidentParagraphs(m) || paragraphs > MaxResidentParagraphs(m)) {
    fail();
    return;
  }
  b.ProgramParagraphs = paragraphs;
  b.blockSize = paragraphs;
  heap.end = keptEnd;  // heap use inside pop-ups stays within the kept memory
  s.Resident = 1;
  // The run-time took these over at start; resident, the program leaves them to the foreground
  // (the kernel sets the run-time's again for the time of each pop-up).
  for (uint8_t n : rt::SavedVectorNumbers) SetVector(m.machine(), n, rt::SavedVector(m, n));
  // Recorded before the swap set-up: from the first copy on, the data segment is the stored
  // image's, and what is written to it afterwards is lost.
  RecordResumeState(m);
  if (swapping) {
    s.SwapMode = 1;
    if (!SetUpSwapping(m, keptEnd, s.swapFile1, s.swapFile2)) {
      fail();
      RecordResumeState(m);
      return;
    }
  }
  b.PopupsEnabled = enabled;
  FarPtr stay = s.SwapMode ? s.kernel.stayResidentSwapped : s.kernel.stayResidentWhole;
  if (stay.IsNull()) throw machine::Fault("a swapping TSR without a swapping engine");
  Registers keep;
  keep.al(exitCode);
  keep.dx = paragraphs;
  m.machine().Call(stay, keep);
  throw machine::Fault("DOS did not keep the program");
}

bool CanUnload(Morvel& m) {
  if (!State(m).Resident) return false;
  KernelBlock& b = Kernel(m);
  // In a swap-mode pop-up the snapshot holds the foreground's live table.
  return HooksInForce(m.machine(), b, b.SwapActive);
}

bool UnloadTsr(Morvel& m) {
  if (!CanUnload(m)) return false;
  KernelBlock& b = Kernel(m);
  DisablePopups(m);
  State(m).ManagerActive = 0;
  if (b.SwapActive) {
    RestoreHooksInSnapshot(m);
  } else {
    RemoveHooks(m);
  }
  UnregisterInstance(m);
  b.UnloadRequested = 1;
  CloseCopyHandles(m.machine());
  return true;
}

void RemoteUnloadProc(Morvel& m) {
  int32_t result = UnloadTsr(m) ? 1 : 0;
  Kernel(m).instance.unloadResult = result;
}

FarPtr RemoteUnloadProcAddress(Morvel& m) {
  return State(m).remoteUnloadProc;
}

void ManagerExit(Morvel& m) {
  if (!State(m).ManagerActive) return;
  if (PopupRunning(m)) ExitInsidePopup(m);
  UnregisterInstance(m);
  DisablePopups(m);
  if (!Kernel(m).SwapActive) RemoveHooks(m);
}

}  // namespace resident
