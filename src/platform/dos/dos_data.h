#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/machine/far_ptr.h"

namespace dos {

// Where DOS lives in conventional memory: its data, the addresses of its handlers, its own PSP
// (the parent of the first program) and the first memory control block.
constexpr uint16_t DataSegment = 0x0070;
constexpr uint16_t CodeSegment = 0x00D0;
constexpr uint16_t RootPspSegment = 0x00E0;
constexpr uint16_t FirstMcbSegment = 0x00F0;

// The handlers' addresses in DOS's code segment, 16 bytes apart: room for a routine's stub each.
namespace entry {
constexpr machine::FarPtr Int20{CodeSegment, 0x00};
constexpr machine::FarPtr Int21{CodeSegment, 0x10};
constexpr machine::FarPtr Int22{CodeSegment, 0x20};  // the terminate address: a RETF, never called
constexpr machine::FarPtr Int23{CodeSegment, 0x30};
constexpr machine::FarPtr Int24{CodeSegment, 0x40};
constexpr machine::FarPtr Int28{CodeSegment, 0x50};  // an IRET
constexpr machine::FarPtr Int29{CodeSegment, 0x60};
constexpr machine::FarPtr Int2F{CodeSegment, 0x70};
constexpr machine::FarPtr Int1B{CodeSegment, 0x80};
}  // namespace entry

constexpr int MaxDevices = 12;
constexpr size_t ConLineBytes = 130;
constexpr size_t DirectoryBytes = 68;
constexpr size_t SectorBytes = 512;

// Offsets of the busy flags. InDOS sits at 019Ch; the critical-error flag sits where each DOS
// version keeps it: the byte after InDOS under DOS 2, the byte before it from DOS 3 on.
constexpr uint16_t InDosOffset = 0x019C;
constexpr uint16_t CriticalErrorOffsetDos2 = InDosOffset + 1;
constexpr uint16_t CriticalErrorOffset = InDosOffset - 1;

#pragma pack(push, 1)
// A device driver's header, as INT 24h hands it over in BP:SI.
struct DeviceHeader {
  machine::FarPtr next;
  uint16_t attribute;  // bit 15: character device; 0: standard input, 1: output, 2: NUL
  uint16_t strategy;
  uint16_t interrupt;
  char name[8];  // blank-padded; a block device holds its unit count in the first byte
};
static_assert(sizeof(DeviceHeader) == 18);

// The parameter block of function 4B00h.
struct ExecBlock {
  uint16_t environment;  // 0: a copy of the parent's
  machine::FarPtr tail;
  machine::FarPtr fcb1;
  machine::FarPtr fcb2;
};
static_assert(sizeof(ExecBlock) == 14);

// The start of DOS's list of lists, as function 52h points at it: the fields this DOS has.
// The word before it holds the first memory control block's segment, where a memory lister
// starts its walk; the tables this DOS does not keep (drive parameters, file tables, buffers,
// current directories, FCBs) are FFFF:FFFF.
struct ListOfLists {
  machine::FarPtr driveParameters;     // 00h
  machine::FarPtr fileTables;          // 04h
  machine::FarPtr clockDevice;         // 08h: CLOCK$'s header
  machine::FarPtr consoleDevice;       // 0Ch: CON's header
  uint16_t sectorBytes;                // 10h: the largest sector of any drive
  machine::FarPtr diskBuffers;         // 12h
  machine::FarPtr currentDirectories;  // 16h
  machine::FarPtr fcbTables;           // 1Ah
  uint16_t protectedFcbs;              // 1Eh
  uint8_t blockDevices;                // 20h
  uint8_t lastDrive;                   // 21h
};
static_assert(sizeof(ListOfLists) == 0x22);

// DOS's own variables, at DataSegment:0000.
struct DosData {
  machine::FarPtr dta;     // 000h
  uint16_t currentPsp;     // 004h
  uint8_t currentDrive;    // 006h: 0 = A:
  uint8_t breakChecking;   // 007h: BREAK ON: every function looks for Ctrl-C
  uint8_t breakPending;    // 008h: INT 1Bh saw Ctrl-Break
  uint8_t pendingScan;     // 009h: the second half of an extended key
  uint8_t hasPendingScan;  // 00Ah
  uint8_t verify;          // 00Bh
  uint16_t childExit;      // 00Ch: type in the high byte, code in the low byte
  uint16_t lastError;      // 00Eh: function 59h
  uint8_t errorClass;      // 010h
  uint8_t errorAction;     // 011h
  uint8_t errorLocus;      // 012h
  uint8_t versionMajor;    // 013h
  uint8_t versionMinor;    // 014h
  uint16_t year;           // 015h: the system date
  uint8_t month;           // 017h
  uint8_t day;             // 018h
  uint8_t conLinePos;      // 019h
  uint8_t conLineLength;   // 01Ah
  uint8_t reserved01B[5];
  char currentDirectory[DirectoryBytes];  // 020h: of C:, "DIR\SUB" without drive or backslash
  uint8_t conLine[ConLineBytes];          // 064h: a line read from CON, handed out in parts
  uint16_t firstMcb;                      // 0E6h: the word before the list of lists
  ListOfLists lists;                      // 0E8h: function 52h
  uint8_t reserved10A[InDosOffset - 1 - 0x10A];
  uint8_t criticalError;      // 19Bh: DOS 3 and later
  uint8_t inDos;              // 19Ch
  uint8_t criticalErrorDos2;  // 19Dh: DOS 2
  uint8_t reserved19E[2];
  DeviceHeader devices[MaxDevices];  // 1A0h
  uint8_t reserved278[8];
  ExecBlock execBlock;    // 280h: for an exec the host asks for
  char execName[128];     // 28Eh
  uint8_t execTail[128];  // 30Eh
  uint8_t reserved38E[0x400 - 0x38E];
  uint8_t sectorBuffer[SectorBytes];  // 400h: where INT 13h transfers
};
#pragma pack(pop)
static_assert(offsetof(DosData, currentDirectory) == 0x020);
static_assert(offsetof(DosData, conLine) == 0x064);
static_assert(offsetof(DosData, lists) == offsetof(DosData, firstMcb) + 2);
static_assert(offsetof(DosData, criticalError) == CriticalErrorOffset);
static_assert(offsetof(DosData, inDos) == InDosOffset);
static_assert(offsetof(DosData, criticalErrorDos2) == CriticalErrorOffsetDos2);
static_assert(offsetof(DosData, devices) == 0x1A0);
static_assert(offsetof(DosData, execBlock) == 0x280);
static_assert(offsetof(DosData, sectorBuffer) == 0x400);
static_assert(sizeof(DosData) == 0x600);
static_assert(DataSegment * 16 + sizeof(DosData) <= CodeSegment * 16);

}  // namespace dos
