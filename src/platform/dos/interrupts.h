#pragma once
#include <cstdint>

namespace dos {

// The interrupts DOS serves, and those it calls for programs to hook, by number.
constexpr uint8_t TerminateInt = 0x20;
constexpr uint8_t DosInt = 0x21;               // the DOS functions
constexpr uint8_t TerminateAddressInt = 0x22;  // where a program returns to; never called
constexpr uint8_t BreakInt = 0x23;             // Ctrl-C
constexpr uint8_t CriticalInt = 0x24;          // the critical-error handler
constexpr uint8_t IdleInt = 0x28;              // called while console input waits
constexpr uint8_t FastOutputInt = 0x29;
constexpr uint8_t MultiplexInt = 0x2F;

// INT 21h's functions, by AH: those this DOS serves (kernel.h tells their sub-functions and
// answers). Any other number answers AL = 0 and changes nothing else.
enum class DosFunction : uint8_t {
  Terminate = 0x00,
  ReadKeyWithEcho = 0x01,
  WriteChar = 0x02,
  AuxInput = 0x03,
  AuxOutput = 0x04,
  PrinterOutput = 0x05,
  DirectConsole = 0x06,  // input when DL = FFh, else output
  ReadKeyRaw = 0x07,     // no echo, no Ctrl-C check
  ReadKey = 0x08,        // no echo
  WriteDollarText = 0x09,
  ReadLine = 0x0A,
  InputStatus = 0x0B,
  FlushThenInput = 0x0C,  // then the input function in AL
  ResetDisks = 0x0D,
  SelectDrive = 0x0E,
  CurrentDrive = 0x19,
  SetDta = 0x1A,
  SetVector = 0x25,
  GetDate = 0x2A,
  SetDate = 0x2B,
  GetTime = 0x2C,
  GetDta = 0x2F,
  GetVersion = 0x30,
  Keep = 0x31,
  BreakState = 0x33,  // also the boot drive and the true version
  InDosAddress = 0x34,
  GetVector = 0x35,
  FreeSpace = 0x36,
  ChangeDirectory = 0x3B,
  Create = 0x3C,
  Open = 0x3D,
  Close = 0x3E,
  Read = 0x3F,
  Write = 0x40,
  Delete = 0x41,
  Seek = 0x42,
  Attributes = 0x43,
  Ioctl = 0x44,
  CurrentDirectory = 0x47,
  Allocate = 0x48,
  Free = 0x49,
  Resize = 0x4A,
  Exec = 0x4B,
  Exit = 0x4C,
  ChildExit = 0x4D,
  FindFirst = 0x4E,
  FindNext = 0x4F,
  SetPsp = 0x50,
  GetPsp = 0x51,
  ListOfLists = 0x52,
  Rename = 0x56,
  FileTime = 0x57,
  ExtendedError = 0x59,
  Truename = 0x60,
  GetPspDos3 = 0x62,  // 51h under its DOS 3 number
  Commit = 0x68,      // from DOS 3.30
  // This DOS's own: close handle BX, dropping the file a create was making on it, so that the
  // file that stood under its name stays.
  Drop = 0x6F,
};

}  // namespace dos
