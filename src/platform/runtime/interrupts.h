#pragma once
// The interrupts a program calls and hooks, and the functions it asks of them, by number: the
// program's side of the interface that the BIOS, DOS and the drivers serve. The run-time and
// the resident kernel read them here; the platform keeps its own numbers (bios/interrupts.h,
// dos/interrupts.h, the drivers' headers), as the other side of the interface.
#include <array>
#include <cstddef>
#include <cstdint>

namespace rt {

// --- Interrupts, by number.
constexpr uint8_t DivideErrorInt = 0x00;
constexpr uint8_t NmiInt = 0x02;  // also a coprocessor's error on a PC or XT
constexpr uint8_t PrintScreenInt = 0x05;
constexpr uint8_t TimerInt = 0x08;        // IRQ 0
constexpr uint8_t KeyboardIrqInt = 0x09;  // IRQ 1
constexpr uint8_t VideoInt = 0x10;
constexpr uint8_t DiskInt = 0x13;
constexpr uint8_t SerialInt = 0x14;
constexpr uint8_t KeyboardInt = 0x16;
constexpr uint8_t PrinterInt = 0x17;
constexpr uint8_t CtrlBreakInt = 0x1B;  // called by the keyboard handler on Ctrl-Break
constexpr uint8_t DosInt = 0x21;
constexpr uint8_t CtrlCInt = 0x23;
constexpr uint8_t CriticalErrorInt = 0x24;
constexpr uint8_t AbsoluteReadInt = 0x25;
constexpr uint8_t AbsoluteWriteInt = 0x26;
constexpr uint8_t IdleInt = 0x28;  // called by DOS while console input waits
constexpr uint8_t MultiplexInt = 0x2F;
constexpr uint8_t MouseInt = 0x33;
// The floating-point emulator's.
constexpr std::array<uint8_t, 11> EmulatorInts = {0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
                                                  0x3A, 0x3B, 0x3C, 0x3D, 0x3E};
constexpr uint8_t OverlayInt = 0x3F;  // the overlay manager's
constexpr uint8_t EmsInt = 0x67;
constexpr uint8_t CoprocessorInt = 0x75;  // IRQ 13

// A list of vectors made of lists, in the order given.
template <size_t... N>
constexpr std::array<uint8_t, (N + ...)> VectorList(const std::array<uint8_t, N>&... lists) {
  std::array<uint8_t, (N + ...)> all{};
  size_t at = 0;
  auto append = [&](const auto& list) {
    for (uint8_t n : list) all[at++] = n;
  };
  (append(lists), ...);
  return all;
}

// A function and its sub-function as AX holds them.
constexpr uint16_t Ax(uint8_t ah, uint8_t al) {
  return uint16_t(ah << 8 | al);
}

// --- INT 21h: AH, and where a function has them, its AL and what it answers.
namespace dos_fn {
constexpr uint8_t DisplayChar = 0x02;
constexpr uint8_t CurrentDrive = 0x19;
constexpr uint8_t SetDta = 0x1A;
constexpr uint8_t SetVector = 0x25;
constexpr uint8_t GetDta = 0x2F;
constexpr uint8_t Version = 0x30;
constexpr uint8_t Keep = 0x31;
constexpr uint8_t BreakState = 0x33;  // AL 00h get, 01h set
constexpr uint8_t GetBreak = 0x00;
constexpr uint8_t SetBreak = 0x01;
constexpr uint8_t InDosAddress = 0x34;
constexpr uint8_t GetVector = 0x35;
constexpr uint8_t FreeSpace = 0x36;
constexpr uint16_t InvalidDrive = 0xFFFF;  // its AX for a drive that is not there
constexpr uint8_t Create = 0x3C;
constexpr uint8_t Open = 0x3D;  // AL the access
constexpr uint8_t ReadAccess = 0x00;
constexpr uint8_t ReadWriteAccess = 0x02;
constexpr uint8_t Close = 0x3E;
constexpr uint8_t Read = 0x3F;
constexpr uint8_t Write = 0x40;
constexpr uint8_t Delete = 0x41;
constexpr uint8_t Seek = 0x42;  // AL where the offset counts from
constexpr uint8_t FromStart = 0x00;
constexpr uint8_t FromHere = 0x01;
constexpr uint8_t FromEnd = 0x02;
constexpr uint8_t Attributes = 0x43;  // AL 00h get, 01h set
constexpr uint8_t GetAttributes = 0x00;
constexpr uint8_t SetAttributes = 0x01;
constexpr uint8_t Ioctl = 0x44;
constexpr uint8_t DeviceInfo = 0x00;
constexpr uint16_t IsDevice = 0x0080;  // in DX of the device information
constexpr uint8_t OutputStatus = 0x07;
constexpr uint8_t HandleRemote = 0x0A;
constexpr uint16_t IsRemote = 0x8000;  // in DX of the handle's remote test
constexpr uint8_t FreeMemory = 0x49;
constexpr uint8_t Exit = 0x4C;
constexpr uint8_t SetPsp = 0x50;
constexpr uint8_t GetPsp = 0x51;
constexpr uint8_t Rename = 0x56;
// This DOS's own: close handle BX, dropping the file a create was making on it, so that the
// file that stood under its name stays.
constexpr uint8_t Drop = 0x6F;
constexpr uint8_t Bindery = 0xE3;  // the network shell's bindery services
}  // namespace dos_fn

// --- The critical-error handler (INT 24h): the driver's error code in DI's low bits, and the
// answers in AL.
namespace critical {
constexpr uint8_t CodeMask = 0x1F;
constexpr uint8_t Ignore = 0;
constexpr uint8_t Fail = 3;  // DOS 3 and later
}  // namespace critical

// --- INT 10h: AH.
namespace video_fn {
constexpr uint8_t SetCursor = 0x02;
constexpr uint8_t GetCursor = 0x03;
constexpr uint8_t ScrollUp = 0x06;
constexpr uint8_t ReadCell = 0x08;
constexpr uint8_t WriteCell = 0x09;
constexpr uint8_t GetMode = 0x0F;
}  // namespace video_fn

// --- INT 16h: AH. Each check answers for the read below it (01h for 00h, 11h for 10h).
namespace key_fn {
constexpr uint8_t Read = 0x00;
constexpr uint8_t Check = 0x01;
constexpr uint8_t ReadEnhanced = 0x10;
}  // namespace key_fn

// --- INT 33h: AX.
namespace mouse_fn {
constexpr uint16_t Reset = 0x0000;
constexpr uint16_t Present = 0xFFFF;  // AX after a reset
constexpr uint16_t Show = 0x0001;
constexpr uint16_t Hide = 0x0002;
constexpr uint16_t SwapHandler = 0x0014;
}  // namespace mouse_fn

// --- INT 67h: AH; the status comes back in AH.
namespace ems_fn {
constexpr uint32_t PageBytes = 16384;  // a page, logical or in the frame
constexpr uint8_t Ok = 0x00;
constexpr uint8_t PageFrame = 0x41;
constexpr uint8_t PageCounts = 0x42;
constexpr uint8_t Allocate = 0x43;
constexpr uint8_t Map = 0x44;
constexpr uint8_t Release = 0x45;
constexpr uint8_t SaveMap = 0x47;
constexpr uint8_t RestoreMap = 0x48;
}  // namespace ems_fn

// --- The extended-memory driver: found through INT 2Fh (AX), then called far (AH); the
// control functions answer AX 0001h for success.
namespace xms_fn {
constexpr uint16_t InstalledQuery = 0x4300;
constexpr uint8_t Installed = 0x80;  // AL after the installed query
constexpr uint16_t EntryQuery = 0x4310;
constexpr uint8_t QueryFree = 0x08;
constexpr uint8_t Allocate = 0x09;
constexpr uint8_t Free = 0x0A;
constexpr uint8_t Move = 0x0B;
constexpr uint16_t Success = 0x0001;
}  // namespace xms_fn

}  // namespace rt
