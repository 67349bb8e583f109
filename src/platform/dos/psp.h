#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/machine/far_ptr.h"

namespace dos {

constexpr uint8_t HandleCount = 20;  // entries of a PSP's own handle table
constexpr uint8_t UnusedHandle = 0xFF;
constexpr uint16_t PspParagraphs = 0x10;
constexpr uint16_t TailOffset = 0x80;   // the command tail, and the DTA a program starts with
constexpr uint8_t MaxTailLength = 126;  // the tail, its length byte and the CR fill 128 bytes
constexpr uint8_t TailEnd = 0x0D;       // the CR after a command tail's text

#pragma pack(push, 1)
// The program segment prefix, the 256 bytes in front of every program.
struct Psp {
  uint8_t int20[2];   // 00h: CD 20, INT 20h
  uint16_t blockEnd;  // 02h: the first paragraph after the program's block
  uint8_t reserved04;
  uint8_t cpmCall[5];               // 05h
  machine::FarPtr terminateVector;  // 0Ah: INT 22h, 23h and 24h as they were at exec; put
  machine::FarPtr breakVector;      // 0Eh  back when the program ends
  machine::FarPtr criticalVector;   // 12h
  uint16_t parentPsp;               // 16h
  uint8_t handles[HandleCount];     // 18h: file table index per handle, FFh unused
  uint16_t environment;             // 2Ch: segment of the environment block
  machine::FarPtr savedStack;       // 2Eh: SS:SP at the program's last INT 21h
  uint16_t handleCount;             // 32h
  machine::FarPtr handleTable;      // 34h
  machine::FarPtr previousPsp;      // 38h
  uint8_t reserved3C[4];
  uint16_t dosVersion;  // 40h: what function 30h reports to this program
  uint8_t reserved42[14];
  uint8_t dosCall[3];  // 50h: CD 21 CB, INT 21h and RETF
  uint8_t reserved53[9];
  uint8_t fcb1[16];    // 5Ch
  uint8_t fcb2[20];    // 6Ch
  uint8_t tailLength;  // 80h
  char tail[127];      // 81h: the text, then CR
};
#pragma pack(pop)
static_assert(sizeof(Psp) == 256);
static_assert(offsetof(Psp, blockEnd) == 0x02);
static_assert(offsetof(Psp, terminateVector) == 0x0A);
static_assert(offsetof(Psp, parentPsp) == 0x16);
static_assert(offsetof(Psp, handles) == 0x18);
static_assert(offsetof(Psp, environment) == 0x2C);
static_assert(offsetof(Psp, handleCount) == 0x32);
static_assert(offsetof(Psp, dosCall) == 0x50);
static_assert(offsetof(Psp, fcb1) == 0x5C);
static_assert(offsetof(Psp, tailLength) == TailOffset);

}  // namespace dos
