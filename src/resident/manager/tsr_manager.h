#pragma once
// The TSR manager: the layer between the main program and the resident kernel. It installs
// the kernel's hooks at every start (inert until pop-ups are enabled, removed again when a run
// that did not stay resident ends), binds hot keys to pop-up procedures, registers the copy so
// that later copies find it, makes the program stay resident, and unloads a resident copy.
//
// Start-up, in this order: ManagerStart, KernelStart (kernel.h), InstallManager.
//
// Its state is the program's (ManagerState in the data segment) and the KernelBlock's; every
// routine it makes finds both again from nothing but the machine and the data segment.
//
// Termination inside a pop-up (the exit step, ManagerExit and the kernel's termination step):
// the copy is unloaded when it can be, and the pop-up ends normally with the copy released at
// its end; when the unload is refused the interrupted program gets its control back as after
// any pop-up, and the copy stays resident as it was: registered, its pop-ups enabled, its exit
// chain, exit code, pending errors and heap as they stood when it went resident.
#include <cstdint>
#include <string_view>

#include "resident/kernel/kernel.h"
#include "resident/manager/kernel_of.h"

namespace morvel {
class Morvel;
}

namespace resident {

using morvel::Morvel;

void ManagerStart(Morvel& m);
void InstallManager(Morvel& m);
void TimerPatch(Morvel& m);

bool HookVector(Morvel& m, int index, uint8_t interrupt, FarPtr handler);
void UnhookVector(Morvel& m, int index);
void RemoveHooks(Morvel& m);
void RestoreHooksInSnapshot(Morvel& m);

uint16_t MinResidentParagraphs(Morvel& m);
uint16_t MaxResidentParagraphs(Morvel& m);
void SetSwapMessages(Morvel& m, bool show);

bool DefinePopup(Morvel& m, uint16_t hotkey, FarPtr procedure, FarPtr stack);
// The first free slot, lowest number first; false when all 8 are taken.
bool AllocatePopupSlot(Morvel& m, FarPtr procedure, FarPtr stack, uint8_t& slot);
void EnablePopups(Morvel& m);
void DisablePopups(Morvel& m);

void RegisterInstance(Morvel& m, std::string_view identity, FarPtr remoteProcedure);
void SetRemoteProc(Morvel& m, FarPtr procedure);
void UnregisterInstance(Morvel& m);
FarPtr LocateInstances(Morvel& m);
FarPtr FindInstance(Morvel& m, std::string_view identity);
bool IsInstalled(Morvel& m, std::string_view identity);

// Returns only when the program cannot stay resident.
void GoResident(Morvel& m, uint16_t paragraphs, uint8_t exitCode, std::string_view swapFile1,
                std::string_view swapFile2, bool swapping);
bool CanUnload(Morvel& m);
bool UnloadTsr(Morvel& m);
// The remote unload procedure: UnloadTsr inside the remote pop-up, its result in the record.
void RemoteUnloadProc(Morvel& m);
FarPtr RemoteUnloadProcAddress(Morvel& m);
void ManagerExit(Morvel& m);

// For the program's own exit procedures: a pop-up procedure runs now.
bool PopupRunning(Morvel& m);
// From inside the pop-up's termination (an exit procedure): the pop-up ends as if its
// procedure had returned, and the copy stays resident.
[[noreturn]] void EndPopupStayingResident(Morvel& m);

// The running code's stack position, SS:SP, as DefinePopup takes it.
FarPtr CurrentStack(Morvel& m);

}  // namespace resident
