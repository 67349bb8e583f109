#pragma once
// The resident kernel's state: one block of guest memory at the start of its segment, inside
// the program's code area (see kernel.h for where). Every handler reaches its state here and
// nowhere else, so the block is what stays of the kernel while the program image is out.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/drivers/xms.h"
#include "platform/machine/far_ptr.h"
#include "platform/runtime/interrupts.h"
#include "platform/runtime/runtime_state.h"
#include "platform/runtime/strings.h"

namespace resident {

using machine::FarPtr;

constexpr int HookCount = 15;
constexpr int PopupSlotCount = 8;
constexpr uint8_t HighestHotkeyScan = 0x58;
constexpr int HotkeyEntries = HighestHotkeyScan + 1;
constexpr int InternalStackBytes = 256;
constexpr uint16_t RequestTimeoutTicks = 36;  // about two seconds
constexpr int IdentityChars = 20;
constexpr uint16_t InstanceReserved = 0x0400;

// BusyFlags: one bit per wrapped service while its previous handler runs, and the pop-up.
namespace busy {
constexpr uint16_t PrintScreen = 0x0001;
constexpr uint16_t Timer = 0x0002;
constexpr uint16_t Keyboard = 0x0004;
constexpr uint16_t Video = 0x0008;
constexpr uint16_t Disk = 0x0010;
constexpr uint16_t Serial = 0x0020;
constexpr uint16_t KeyService = 0x0040;
constexpr uint16_t Printer = 0x0080;
constexpr uint16_t AbsoluteRead = 0x0100;
constexpr uint16_t AbsoluteWrite = 0x0200;
constexpr uint16_t Idle = 0x0400;
constexpr uint16_t Popup = 0x0800;
}  // namespace busy

// The interrupts whose handlers the kernel chains to, in the order of its previous vectors.
enum class Chained : uint8_t { Int05, Int08, Int09, Int10, Int13, Int14, Int16, Int17, Int25, Int26, Int28 };
constexpr uint8_t ChainedInterrupts[] = {
    rt::PrintScreenInt, rt::TimerInt,   rt::KeyboardIrqInt,  rt::VideoInt,         rt::DiskInt, rt::SerialInt,
    rt::KeyboardInt,    rt::PrinterInt, rt::AbsoluteReadInt, rt::AbsoluteWriteInt, rt::IdleInt};
constexpr int ChainedCount = int(sizeof ChainedInterrupts);
constexpr uint8_t ChainedInterrupt(Chained c) {
  return ChainedInterrupts[int(c)];
}
static_assert(ChainedCount == int(Chained::Int28) + 1, "one number for each chained interrupt");
static_assert(ChainedInterrupt(Chained::Int05) == 0x05 && ChainedInterrupt(Chained::Int08) == 0x08 &&
                  ChainedInterrupt(Chained::Int09) == 0x09 && ChainedInterrupt(Chained::Int10) == 0x10 &&
                  ChainedInterrupt(Chained::Int13) == 0x13 && ChainedInterrupt(Chained::Int14) == 0x14 &&
                  ChainedInterrupt(Chained::Int16) == 0x16 && ChainedInterrupt(Chained::Int17) == 0x17 &&
                  ChainedInterrupt(Chained::Int25) == 0x25 && ChainedInterrupt(Chained::Int26) == 0x26 &&
                  ChainedInterrupt(Chained::Int28) == 0x28,
              "each Chained value names the interrupt at its place in ChainedInterrupts");

// The run-time's vectors, captured at start and set again for the time of each pop-up: the
// arithmetic ones, the NMI, the floating-point emulator's and the coprocessor's (INT 3Fh, the
// overlay manager's, is captured by the first EnablePopups).
constexpr auto RuntimeInterrupts =
    rt::VectorList(std::array{rt::NmiInt}, rt::EmulatorInts, std::array{rt::CoprocessorInt});
constexpr int RuntimeCount = int(RuntimeInterrupts.size());

// What the foreground has in the vectors a pop-up sets for its own time (the break and
// critical-error vectors, the overlay vector, the run-time's vectors), and in INT 00h, which
// the run-time's end sets back when the program ends inside the pop-up: kept at its start and
// given back at its end.
constexpr auto PopupInterrupts = rt::VectorList(
    std::array{rt::CtrlBreakInt, rt::CtrlCInt, rt::CriticalErrorInt, rt::OverlayInt, rt::DivideErrorInt},
    RuntimeInterrupts);
constexpr int PopupVectorCount = int(PopupInterrupts.size());
// The run-time's end sets back every vector it took over at start: a pop-up keeps the
// foreground's in each of those, and in no other.
static_assert(std::is_permutation(PopupInterrupts.begin(), PopupInterrupts.end(),
                                  rt::SavedVectorNumbers.begin(), rt::SavedVectorNumbers.end()),
              "a pop-up keeps the vectors the run-time sets back");

// The instance query of the copies, on INT 16h: AX the query, answered with AX its complement
// (by the first way ES:DI the newest copy's record, by the second the BIOS's inter-application
// area).
constexpr uint16_t InstanceQuery = 0xF0F0;
constexpr uint16_t InstanceQueryByArea = 0xE0E0;
constexpr uint16_t InstanceAnswer(uint16_t query) {
  return uint16_t(~query);
}

// The handler table: where in the kernel each handler the manager installs lives.
enum class Handler : uint8_t {
  Wrapper05,
  TimerHook,
  KeyboardHook,
  Wrapper13,
  KeyServiceHook,
  Wrapper25,
  Wrapper26,
  IdleHook,
  Wrapper10,
  Wrapper14,
  Wrapper17,
  BreakStub,
  RemoteEntry,
};
constexpr int HandlerCount = 13;

// The swapping engine's device bits.
namespace swap_mode {
constexpr uint8_t Ems = 0x01;
constexpr uint8_t Xms = 0x02;
constexpr uint8_t XmsHalf = 0x04;  // the stored copy is in the second place of the block
}  // namespace swap_mode
constexpr int SwapNameBytes = 68;  // 67 characters and the zero
constexpr int MessageColumns = 80;
inline constexpr char SwappingInText[] = "Swapping in...";
inline constexpr char SwappingOutText[] = "Swapping out...";
inline constexpr char FatalSwapText[] =
    "Fatal error swapping between file and memory. Restart with <Ctrl>,<Alt><Del>.";

#pragma pack(push, 1)
// One interrupt the manager hooked: put back on unhooking.
struct HookRecord {
  uint8_t interrupt;
  FarPtr previous;  // read when the hook was made
  FarPtr handler;   // the kernel's, put into the vector
  uint8_t inUse;
};
static_assert(sizeof(HookRecord) == 10);

// A procedure bound to a hot key (or run by the remote entry); free while its procedure is null.
struct PopupSlot {
  FarPtr procedure;
  FarPtr stack;  // SS:SP it runs on
  uint8_t active;
};
static_assert(sizeof(PopupSlot) == 9);

// The record by which other copies of the program find this one: read and written by them
// through far pointers, so its layout is fixed.
struct InstanceRecord {
  FarPtr name;                      // 00h: the identity text below
  uint16_t reserved;                // 04h: 0400h
  FarPtr remoteEntry;               // 06h: this copy's RemoteEntry, or null
  FarPtr next;                      // 0Ah: the copy registered before this one
  FarPtr previous;                  // 0Eh: a copy registered after this one
  FarPtr kernelBlock;               // 12h
  int32_t unloadResult;             // 16h: 1 after a remote unload, 0 after a refused one
  rt::Str<IdentityChars> identity;  // 1Ah
  uint8_t active;                   // 2Fh
};
static_assert(offsetof(InstanceRecord, name) == 0x00);
static_assert(offsetof(InstanceRecord, reserved) == 0x04);
static_assert(offsetof(InstanceRecord, remoteEntry) == 0x06);
static_assert(offsetof(InstanceRecord, next) == 0x0A);
static_assert(offsetof(InstanceRecord, previous) == 0x0E);
static_assert(offsetof(InstanceRecord, kernelBlock) == 0x12);
static_assert(offsetof(InstanceRecord, unloadResult) == 0x16);
static_assert(offsetof(InstanceRecord, identity) == 0x1A);
static_assert(offsetof(InstanceRecord, active) == 0x2F);
static_assert(sizeof(InstanceRecord) == 0x30);

// The NetWare bindery request "get bindery access level" and its reply.
struct NetworkRequest {
  uint16_t length;  // 0001h: the sub-function byte follows
  uint8_t subfunction;
};
struct NetworkReply {
  uint16_t length;  // 0005h: the room that follows
  uint8_t accessLevel;
  uint8_t objectNumber[4];
};

struct KernelBlock {
  // --- Stacks
  uint8_t internalStack[InternalStackBytes];
  uint16_t kernelStackPointer;  // where the kernel goes on on its internal stack
  FarPtr interruptedStack;      // SS:SP as seg:off
  FarPtr resumeStack;           // SS:SP at the call of the pop-up procedure
  FarPtr resumePoint;           // where the pop-up goes on after the procedure

  // --- Captured by KernelStart
  FarPtr previousVectors[ChainedCount];
  FarPtr runtimeVectors[RuntimeCount];
  FarPtr overlayVector;
  uint16_t programDataSegment;
  FarPtr programDta;
  uint16_t programPsp;
  uint16_t blockSize;
  uint8_t enhancedKeyboard;
  uint16_t dosVersion;  // major high, minor low
  FarPtr inDosAddress;
  FarPtr criticalErrorAddress;
  uint8_t criticalErrorKnown;
  uint8_t dos3OrLater;
  uint8_t mousePresent;
  uint8_t NetworkAtStart;

  // --- Pop-up control
  uint16_t BusyFlags;
  uint8_t PopupsEnabled;
  uint16_t PopupRequest;  // ticks left of a pending request; 0 none
  uint8_t RequestedSlot;
  uint16_t RequestTimeout;
  PopupSlot slots[PopupSlotCount];  // slot n is slots[n - 1]
  uint8_t hotkeySlot[HotkeyEntries];
  uint8_t hotkeyMask[HotkeyEntries];
  uint8_t RemoteSlot;
  FarPtr currentProcedure;
  uint16_t currentSlot;
  uint16_t savedPsp;
  FarPtr savedDta;
  uint8_t savedBreakState;
  FarPtr savedInt21;
  uint8_t criticalErrorCode;
  uint8_t UnloadRequested;
  FarPtr savedMouseHandler;
  uint16_t savedMouseMask;
  uint16_t handlers[HandlerCount];       // offsets in the kernel's segment
  FarPtr keptVectors[PopupVectorCount];  // the foreground's, in PopupInterrupts order
  NetworkRequest networkRequest;
  NetworkReply networkReply;
  // The manager's exit step, for a termination inside the pop-up that the exit chain did not
  // see; null: the kernel resumes by itself.
  FarPtr terminationStep;
  uint16_t swapAreaStart;  // the first offset the kernel does not need while the image is out

  // --- The swapping engine's
  uint8_t SwapActive;
  uint8_t SwappedIn;
  uint8_t ShowSwapMessages;
  uint16_t ProgramParagraphs;

  // --- The manager's
  HookRecord hooks[HookCount];  // record n is hooks[n - 1]
  InstanceRecord instance;

  FarPtr IvtSnapshot[256];

  // --- The swapping engine's store and messages
  uint8_t swapModes;     // swap_mode bits; neither device bit: the two swap files
  uint32_t SwapSize;     // bytes of the SwapArea, even
  uint32_t remaining;    // bytes still to move in the current transfer
  uint16_t storeSize;    // EMS: 16 KB pages of the handle; XMS: kilobytes of the block
  uint16_t storeHandle;  // the EMS handle, or the XMS block's handle
  FarPtr xmsEntry;
  drivers::XmsMoveRecord xmsMove;
  uint16_t pageFrame;
  uint16_t fileHandle;
  char swapFile1[SwapNameBytes];
  char swapFile2[SwapNameBytes];
  uint16_t fileAttributes;  // 06h: hidden, system
  uint16_t SwapError;       // the swap file check's DOS error; 4 EMS mapping; 5 file transfer
  uint8_t messageAttribute;
  uint8_t messageRow;
  uint8_t rowCells[MessageColumns * 2];  // character and attribute of each kept cell
  uint8_t rowColumns;
  uint8_t rowMode;
  uint8_t rowPage;
  uint16_t rowCursor;
  uint8_t keptBlockType;
  uint16_t keptBlockSize;
  uint8_t beep;  // 07h, written to standard output when a pop-up is refused
  char swappingIn[sizeof SwappingInText];
  char swappingOut[sizeof SwappingOutText];
  char fatalText[sizeof FatalSwapText];
};
#pragma pack(pop)
static_assert(offsetof(KernelBlock, kernelStackPointer) == InternalStackBytes);
static_assert(offsetof(KernelBlock, interruptedStack) == 0x102);
static_assert(offsetof(KernelBlock, previousVectors) == 0x10E);
static_assert(offsetof(KernelBlock, runtimeVectors) == 0x13A);
static_assert(offsetof(KernelBlock, programDataSegment) == 0x172);
static_assert(offsetof(KernelBlock, inDosAddress) == 0x17F);
static_assert(offsetof(KernelBlock, BusyFlags) == 0x18B);
static_assert(offsetof(KernelBlock, slots) == 0x193);
static_assert(offsetof(KernelBlock, hotkeySlot) == 0x1DB);
static_assert(offsetof(KernelBlock, hotkeyMask) == 0x234);
static_assert(offsetof(KernelBlock, handlers) == 0x2A7);
static_assert(offsetof(KernelBlock, keptVectors) == 0x2C1);
static_assert(offsetof(KernelBlock, SwapActive) == 0x319);
static_assert(offsetof(KernelBlock, hooks) == 0x31E);
static_assert(offsetof(KernelBlock, instance) == 0x3B4);
static_assert(offsetof(KernelBlock, IvtSnapshot) == 0x3E4);
static_assert(offsetof(KernelBlock, swapModes) == 0x7E4);
static_assert(offsetof(KernelBlock, xmsMove) == 0x7F5);
static_assert(offsetof(KernelBlock, rowCells) == 0x897);

}  // namespace resident
