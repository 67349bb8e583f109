// What of an unload the kept part of a copy does from its KernelBlock alone: the test that its
// hooks are still first, taking them out, unlinking its instance record, closing its handles;
// and so the whole unload, when the program image cannot be brought in to do it.
#include "platform/runtime/interrupts.h"
#include "resident/kernel/dos_calls.h"
#include "resident/kernel/kernel_internal.h"

namespace resident {

namespace {
constexpr uint16_t CopyHandleCount = 20;
}  // namespace

bool HooksInForce(machine::Machine& m, const KernelBlock& b, bool inSnapshot) {
  bool seen[256] = {};
  for (int index = HookCount; index >= 1; --index) {
    const HookRecord& h = b.hooks[index - 1];
    if (!h.inUse) continue;
    FarPtr current = inSnapshot ? b.IvtSnapshot[h.interrupt] : dos_call::GetVector(m, h.interrupt);
    // Others may hook print screen after the copy without harm.
    if (h.interrupt != rt::PrintScreenInt && !(current == h.handler) && !seen[h.interrupt]) return false;
    seen[h.interrupt] = true;
  }
  return true;
}

void UnhookAll(machine::Machine& m, KernelBlock& b) {
  for (int index = HookCount; index >= 1; --index) {
    HookRecord& h = b.hooks[index - 1];
    if (!h.inUse) continue;
    dos_call::SetVector(m, h.interrupt, h.previous);
    h.inUse = 0;
    h.previous = {};
  }
}

void UnlinkInstance(machine::Memory& mem, InstanceRecord& record) {
  if (!record.active) return;
  if (!record.next.IsNull()) mem.At<InstanceRecord>(record.next).previous = record.previous;
  if (!record.previous.IsNull()) mem.At<InstanceRecord>(record.previous).next = record.next;
  record.active = 0;
}

void CloseCopyHandles(machine::Machine& m) {
  for (uint16_t handle = 0; handle < CopyHandleCount; ++handle) dos_call::CloseHandle(m, handle);
}

namespace detail {

// The image's unload (UnloadTsr) as the kept part can do it: with the image out, the live
// vector table is the foreground's, so the hooks are tested and taken out there. What the image
// would have done besides (its own flags, its exit) stays undone with it: it never runs again.
bool UnloadWithoutImage(Kernel k) {
  KernelBlock& b = k.b();
  bool can = HooksInForce(k.m, b, false);
  if (can) {
    b.PopupsEnabled = 0;
    UnhookAll(k.m, b);
    UnlinkInstance(k.m.memory(), b.instance);
    b.UnloadRequested = 1;
    CloseCopyHandles(k.m);  // the current PSP is the copy's own here
  }
  b.instance.unloadResult = can ? 1 : 0;
  return can;
}

}  // namespace detail

}  // namespace resident
