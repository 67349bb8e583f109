#pragma once
// Inside the kernel: how its code reaches its block, where its entry stubs lie, and the
// procedures its handlers share.
#include <cstddef>
#include <cstdint>

#include "platform/machine/machine.h"
#include "resident/kernel/kernel.h"

namespace resident::detail {

using machine::Machine;
using machine::Registers;

// A kernel as its code sees it: the machine and the kernel's segment, nothing else. Made
// afresh by every handler, so that the block in guest memory is all the state there is.
struct Kernel {
  Machine& m;
  uint16_t segment;

  KernelBlock& b() const { return BlockAt(m.memory(), segment); }
  FarPtr At(uint16_t offset) const { return {segment, offset}; }
  FarPtr Previous(Chained c) const { return b().previousVectors[int(c)]; }
  uint8_t InDosByte() const { return m.memory().Byte(b().inDosAddress); }
  // Where the flag is not located this is the InDOS byte again.
  uint8_t CriticalErrorByte() const { return m.memory().Byte(b().criticalErrorAddress); }
  FarPtr InstanceAddress() const { return At(uint16_t(offsetof(KernelBlock, instance))); }
  // Where a field of the block lies in guest memory.
  FarPtr AddressOf(const void* field) const {
    return At(uint16_t(static_cast<const uint8_t*>(field) - reinterpret_cast<const uint8_t*>(&b())));
  }
};

// The kernel's entry stubs, one routine each after the block: first the handler table's, in
// its order, then the kernel's own.
enum class Entry : uint8_t {
  CriticalErrorHook = HandlerCount,
  DosCallFilter,
  ResumePoint,
  StayResidentWhole,
  StayResidentSwapped,
  InitialSwapOut,
};
constexpr int EntryCount = int(Entry::InitialSwapOut) + 1;
constexpr uint16_t EntryBytes = 8;
constexpr uint16_t EntriesOffset = uint16_t((sizeof(KernelBlock) + 15) & ~size_t(15));
constexpr uint16_t EntryOffset(int index) {
  return uint16_t(EntriesOffset + index * EntryBytes);
}
constexpr uint16_t EntryOffset(Entry e) {
  return EntryOffset(int(e));
}
constexpr uint16_t EntryOffset(Handler h) {
  return EntryOffset(int(h));
}
constexpr uint16_t KernelBytes = EntryOffset(EntryCount);
static_assert(KernelBytes % 2 == 0, "the SwapArea starts at an even offset, so its size is even");

// A busy bit for the life of a scope: set, and cleared however the scope ends.
class BusyBit {
 public:
  BusyBit(KernelBlock& b, uint16_t bit) : b_(b), bit_(bit) { b.BusyFlags = uint16_t(b.BusyFlags | bit); }
  ~BusyBit() { b_.BusyFlags = uint16_t(b_.BusyFlags & ~bit_); }
  BusyBit(const BusyBit&) = delete;
  BusyBit& operator=(const BusyBit&) = delete;

 private:
  KernelBlock& b_;
  uint16_t bit_;
};

// --- The handlers the manager installs (hooks.cpp).
void BusyWrapper(Kernel k, Registers& r, uint16_t bit, Chained previous);
void TimerHook(Kernel k, Registers& r);
void KeyboardHook(Kernel k, Registers& r);
void KeyServiceHook(Kernel k, Registers& r);
void IdleHook(Kernel k, Registers& r);
void CountDownRequest(KernelBlock& b);

// --- The pop-up (popup.cpp).
enum class PopupOutcome : uint8_t {
  NotStarted,
  Ended,     // the interrupted code goes on
  Released,  // the copy unloaded itself: nothing of its memory may be touched any more
};
// Entered with interrupts disabled, with the handler's own registers (the running ones).
PopupOutcome TryPopup(Kernel k, Registers& r);
// TryPopup from the point where the request is taken (the idle hook goes on there).
PopupOutcome PopupFromRequest(Kernel k, Registers& r);

struct SequenceEnd {
  bool released = false;
  int32_t unloadResult = 0;  // the instance record's, read before any release
};
// Who asked for the sequence: the hot key, or another copy through the remote entry (whose one
// procedure is the unload).
enum class Caller : uint8_t { Hotkey, Remote };
SequenceEnd PopupSequence(Kernel k, Registers& r, Caller caller = Caller::Hotkey);

// The kernel's break stubs (INT 1Bh, 23h) and its critical-error hook (INT 24h) in the vectors,
// for the time of a pop-up and of each exchange.
void SetPopupHandlers(Kernel k);
bool NetworkGuard(Kernel k);
void CriticalErrorHook(Kernel k, Registers& r);
void DosCallFilter(Kernel k, Registers& r);
void RemoteEntry(Kernel k, Registers& r);
void StayResidentWhole(Kernel k, Registers& r);
// The environment block, the swap storage and the program's block go back to DOS.
void ReleaseCopy(Kernel k);
// The remote unload when the image cannot be brought in (its swap file gone, its store failing):
// the copy's hooks out, its record unlinked, its handles closed and its release requested, as
// the image's unload does; false, and nothing changed, when another program hooked after it.
// The unload result is in the instance record either way.
bool UnloadWithoutImage(Kernel k);

// --- The swapping engine's part of the kernel (swap_engine.cpp; the stores behind it are in
// swap_store.h).
// A byte 07h on standard output: the pop-up is refused.
void RefusalBeep(Kernel k);
bool SwapFileCheck(Kernel k);  // false: the pop-up is refused (the check has beeped)
// False: the image could not be brought in (an EMS mapping failed, or swap file 2 could not be
// written whole); everything SwapIn changed is undone, the interrupted program's memory is its
// own again, and the pop-up is refused.
bool SwapIn(Kernel k, Registers& r);
void SwapOut(Kernel k);
// Only while SwapActive is 1, or for the store of a first copy that failed.
void ReleaseSwapStorage(Kernel k, bool afterFailedCopy = false);
// The entries the manager calls: AX = 1 after a good first copy, 0 after a failed one; and
// function 31h keeping the kernel only, with the exit code in AL.
void InitialSwapOut(Kernel k, Registers& r);
void StayResidentSwapped(Kernel k, Registers& r);
// The kernel's start: texts and settings of the engine's fields.
void SwapFieldsStart(KernelBlock& b);
// A text on the message row over what was there, kept in the block (swap_messages.cpp); and the
// row put back as it was.
void ShowSwapMessage(Kernel k, const char* text);
void RestoreMessageRow(Kernel k);

}  // namespace resident::detail
