#pragma once
#include <cstdint>

#include "platform/machine/far_ptr.h"

// The BIOS data area at 0040:0000, as a PC leaves it. Offsets are the documented ones.
namespace bios::bda {

constexpr uint16_t Segment = 0x0040;
constexpr machine::FarPtr At(uint16_t offset) {
  return {Segment, offset};
}

constexpr machine::FarPtr ComPorts = At(0x0000);  // 4 words
constexpr machine::FarPtr LptPorts = At(0x0008);  // 3 words
constexpr machine::FarPtr EquipmentWord = At(0x0010);
constexpr machine::FarPtr MemorySizeKb = At(0x0013);
constexpr machine::FarPtr ShiftFlags = At(0x0017);   // see shift:: below
constexpr machine::FarPtr ShiftFlags2 = At(0x0018);  // see shift2:: below
constexpr machine::FarPtr AltKeypad = At(0x0019);
constexpr machine::FarPtr KeyBufferHead = At(0x001A);  // offset within segment 0040h
constexpr machine::FarPtr KeyBufferTail = At(0x001C);
constexpr uint16_t KeyBufferStart = 0x001E;  // 16 words, 001Eh-003Dh
constexpr uint16_t KeyBufferEnd = 0x003E;
constexpr machine::FarPtr VideoMode = At(0x0049);
constexpr machine::FarPtr ScreenColumns = At(0x004A);    // word
constexpr machine::FarPtr PageLength = At(0x004C);       // word, bytes
constexpr machine::FarPtr PageStart = At(0x004E);        // word, byte offset of the active page
constexpr machine::FarPtr CursorPositions = At(0x0050);  // 8 words: column low byte, row high byte
constexpr machine::FarPtr CursorShape = At(0x0060);      // word: end line low, start line high
constexpr machine::FarPtr ActivePage = At(0x0062);
constexpr machine::FarPtr CrtcPort = At(0x0063);  // word: 3D4h colour, 3B4h mono
constexpr machine::FarPtr ModeControl = At(0x0065);
constexpr machine::FarPtr Palette = At(0x0066);
constexpr machine::FarPtr TimerTicks = At(0x006C);     // dword
constexpr machine::FarPtr TimerOverflow = At(0x0070);  // set when the tick count passes midnight
constexpr machine::FarPtr BreakFlag = At(0x0071);      // bit 7: Ctrl-Break was pressed
constexpr machine::FarPtr ResetFlag = At(0x0072);
constexpr machine::FarPtr DiskStatus = At(0x0074);
constexpr machine::FarPtr PrinterTimeouts = At(0x0078);
constexpr machine::FarPtr KeyBufferStartPtr = At(0x0080);  // word
constexpr machine::FarPtr KeyBufferEndPtr = At(0x0082);    // word
constexpr machine::FarPtr RowsMinusOne = At(0x0084);       // EGA/VGA
constexpr machine::FarPtr CharHeight = At(0x0085);         // word, EGA/VGA
constexpr machine::FarPtr EgaInfo = At(0x0087);
constexpr machine::FarPtr EgaSwitches = At(0x0088);
constexpr machine::FarPtr VgaFlags = At(0x0089);
constexpr machine::FarPtr DisplayCombination = At(0x008A);
constexpr machine::FarPtr KeyboardFlags3 = At(0x0096);  // bit 4: 101/102-key keyboard; bit 1: E0 prefix seen
constexpr machine::FarPtr KeyboardLeds = At(0x0097);
constexpr machine::FarPtr InterApplication = At(0x00F0);  // 16 bytes for programs to share

constexpr machine::FarPtr PrintScreenStatus{0x0050, 0x0000};  // 0050:0000

// 0040:0017
namespace shift {
constexpr uint8_t RightShift = 0x01;
constexpr uint8_t LeftShift = 0x02;
constexpr uint8_t Ctrl = 0x04;
constexpr uint8_t Alt = 0x08;
constexpr uint8_t ScrollLock = 0x10;
constexpr uint8_t NumLock = 0x20;
constexpr uint8_t CapsLock = 0x40;
constexpr uint8_t Insert = 0x80;
}  // namespace shift

// 0040:0018
namespace shift2 {
constexpr uint8_t LeftCtrl = 0x01;
constexpr uint8_t LeftAlt = 0x02;
constexpr uint8_t SysReq = 0x04;
constexpr uint8_t Pause = 0x08;
constexpr uint8_t ScrollLockDown = 0x10;
constexpr uint8_t NumLockDown = 0x20;
constexpr uint8_t CapsLockDown = 0x40;
constexpr uint8_t InsertDown = 0x80;
}  // namespace shift2

// 0040:0096
namespace kbd3 {
constexpr uint8_t LastWasE1 = 0x01;
constexpr uint8_t LastWasE0 = 0x02;
constexpr uint8_t RightCtrl = 0x04;
constexpr uint8_t RightAlt = 0x08;
constexpr uint8_t Enhanced = 0x10;
}  // namespace kbd3

}  // namespace bios::bda
