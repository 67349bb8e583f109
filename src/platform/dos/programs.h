#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/machine/machine.h"

namespace dos {

// How a program ended, as function 4Dh reports it in AH.
enum class ExitType : uint8_t {
  Normal = 0,
  CtrlC = 1,
  CriticalError = 2,  // the critical-error handler answered "abort"
  Resident = 3,       // function 31h
};

// A program's end: thrown by DOS when the program terminates (functions 00h, 31h, 4Ch, INT 20h,
// an abort after Ctrl-C or a critical error) and caught by the nearest frame that owns it: the
// exec that started the program, so the host stack unwinds to where the program was started,
// or a resident program's pop-up frame, when the program ends inside its own pop-up (the
// program it interrupted must not end with it). DOS keeps nothing of its own about an end in
// flight (InDOS, the critical-error flag and the handlers' flag states are put back by the
// frames it unwinds), so a frame that catches it finds DOS as it was before the call that
// ended: the current PSP is the one that asked to end, and the exec of the program that is
// still running is untouched. Not an error: no std::exception.
struct ProgramEnd {
  uint16_t psp;  // the program that asked to end
  uint8_t code;  // its exit code
  ExitType type;
  uint16_t keepParagraphs;  // function 31h: the paragraphs that stay
};

// The result of an exec the host asks for (Dos::Exec).
struct ExecResult {
  uint16_t error = 0;  // the DOS error of function 4B00h; 0 when the program ran
  uint8_t exitCode = 0;
  ExitType type = ExitType::Normal;
};

// Where exec placed a program. Its block is [PSP 100h][code][data segment][stack][heap].
struct LoadedProgram {
  uint16_t psp = 0;
  uint16_t codeSegment = 0;  // PSP + 10h: the code area starts at PSP:0100h
  uint32_t codeBytes = 0;
  uint16_t dataSegment = 0;  // zeroed at load, as static data starts
  uint32_t dataBytes = 0;
  uint16_t stackSegment = 0;  // SS; the stack starts empty at SS:stackPointer
  uint16_t stackPointer = 0;
  uint16_t heapSegment = 0;  // the heap runs from here to the end of the block
  uint16_t blockEnd = 0;     // the first paragraph after the block (PSP word 2)
  uint16_t environment = 0;
};

// A native program as it is installed on a drive: its image sizes and its entry. The entry
// runs the program; it ends by terminating through DOS, or by returning (exit code 0).
struct ProgramImage {
  std::string name;  // the program's name for its memory block, e.g. "MORVEL"
  uint32_t codeBytes = 0;
  uint32_t dataBytes = 0;  // at most 64 KiB
  uint32_t stackBytes = 0;
  uint32_t heapMinBytes = 0;  // exec fails with error 8 when this much heap cannot be had
  uint32_t heapMaxBytes = 0;  // the block grows to hold this much heap when memory allows
  std::function<void(machine::Machine&, const LoadedProgram&)> entry;
};

}  // namespace dos
