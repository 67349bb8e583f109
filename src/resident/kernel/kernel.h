#pragma once
// The resident kernel: the code and data of the program that stay in conventional memory once
// it has gone resident. It watches for the hot key, decides when the interrupted program and
// DOS may be left, and runs the pop-up procedure with DOS's state switched over to the program.
//
// Where it lies. The program's code area (right after the PSP) begins with a small start-up
// stub: the run-time's break and critical-error handlers and the manager's exit procedure, the
// routines made before the kernel starts. KernelStart then takes the next paragraph: the
// KernelBlock at offset 0 of the kernel's own segment, followed by the kernel's entry stubs
// (one 8-byte routine each: the handlers of the handler table, the critical-error hook, the DOS
// call filter, the resume point, StayResidentWhole, StayResidentSwapped and InitialSwapOut).
// The SwapArea starts right after them: everything a handler reaches while the program image
// is out (the swap fields, the message texts and the row buffer included) lies below it, and
// the handlers reach no state but the KernelBlock. In swap mode the rest of the image (the
// program's other routines, its data segment, stack and heap) is in the store while no pop-up
// runs, and a call into it finds whatever the programs run since have put there.
//
// Stacks are register values: the kernel records the interrupted SS:SP, goes on on its
// internal stack (its SS:SP become the kernel's segment and the kernel stack pointer), and
// calls the pop-up procedure on the stack the slot was given, so that the procedure's SS:SP
// are that stack's. The host's call stack does the nesting.
//
// A termination inside the pop-up (the procedure's exit, through the run-time's Halt or DOS
// straight away) never reaches the exec of the interrupted program: the pop-up frame owns it.
// Through Halt the program's exit chain runs first, and the manager's exit step there decides
// (unload, or give the interrupted program its control back); a termination that bypassed
// the chain is handed to that same step through the KernelBlock's termination step. Either
// way the pop-up goes on at its resume point: the resume point is a routine in the kernel
// whose call unwinds to the pop-up frame (PopupResumed), which continues the sequence after
// the procedure's call on the recorded stack.
#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/runtime/program.h"
#include "resident/kernel/kernel_block.h"
#include "resident/kernel/kernel_entries.h"

namespace resident {

// Runs once at program start, after the run-time and before the manager installs the hooks:
// lays the kernel out, captures the start-up fields and publishes the entries.
void KernelStart(const rt::Program& p, KernelEntries& published);

inline KernelBlock& BlockAt(machine::Memory& mem, uint16_t kernelSegment) {
  return mem.At<KernelBlock>({kernelSegment, 0});
}

// A handler's address from the handler table.
inline FarPtr HandlerAddress(const KernelBlock& b, uint16_t kernelSegment, Handler h) {
  return {kernelSegment, b.handlers[int(h)]};
}

// DOS versions as the block keeps them (dosVersion): the major number high, the minor low.
namespace dos_version {
constexpr uint16_t Dos2 = 0x0200;
constexpr uint16_t Dos3 = 0x0300;
constexpr uint16_t Dos3_10 = 0x030A;
constexpr uint16_t Dos5 = 0x0500;
constexpr uint16_t Dos10 = 0x0A00;  // the OS/2 compatibility box
}  // namespace dos_version

// Where the critical-error flag of a DOS version is: the address, whether it is the flag at
// all (where it is not located the InDOS byte stands in), and whether the version is 3 or later.
struct CriticalErrorLocation {
  bool set = false;  // below DOS 2 no address is set
  FarPtr address;
  uint8_t known = 1;
  uint8_t dos3OrLater = 1;
};
CriticalErrorLocation LocateCriticalError(uint16_t dosVersion, FarPtr inDos);

// The interrupt vector table and the KernelBlock's snapshot of it: copied, or exchanged with
// interrupts disabled.
void SaveIvt(machine::Machine& m, uint16_t kernelSegment);
void ExchangeIvt(machine::Machine& m, uint16_t kernelSegment);

// The parts of an unload that need nothing but the KernelBlock, for the manager's unload and
// for the kernel's own when the image cannot be had.
// Every interrupt the copy hooked (but print screen) still reaches its handler first: in the
// live table, or in the snapshot, which holds the foreground's table during a swapped pop-up.
bool HooksInForce(machine::Machine& m, const KernelBlock& b, bool inSnapshot);
// Each hook, from the last made to the first, taken out of the live table.
void UnhookAll(machine::Machine& m, KernelBlock& b);
// The record out of the list of copies, its neighbours linked to each other.
void UnlinkInstance(machine::Memory& mem, InstanceRecord& record);
// DOS file handles 0 to 19 of the current PSP.
void CloseCopyHandles(machine::Machine& m);

// The resume point's unwinding: the pop-up goes on after the call of its procedure.
struct PopupResumed {};

}  // namespace resident
