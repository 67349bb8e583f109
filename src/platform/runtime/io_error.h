#pragma once
// Tested and untested input and output, and the run-time's error report.
//
// Every file operation of the run-time is tested or untested, as its caller says:
// - a tested operation that fails stops the program with a run-time error report;
// - an untested one that fails leaves its error pending (IoResult reads and clears it); while
//   an error is pending every later operation does nothing (reads give empty lines, Eof says
//   true), and the next tested one stops the program with the pending error.
//
// The report, written to standard output after the exit chain has run, reads
//   Runtime error 2 (file not found) on C:\COMEVENT
// (the file as the program named it; a name too long to hold shows its end after "..."), and
// the program ends with the error number as its exit code. The numbers: the DOS error codes (2
// file not found, 3 path not found, 4 too many open files, 5 file access denied, 6 invalid file
// handle, 12 invalid file access code, 15 invalid drive number); 100 disk read error, 101 disk
// write error (a full disk), 102 file not assigned, 103 file not open, 104 file not open for
// input, 105 file not open for output; and 150 plus the driver's error code for a critical error
// (150 disk is write-protected, 152 drive not ready, 159 printer out of paper, 160 device write
// fault, 162 hardware failure ...): the run-time's INT 24h handler answers "fail" (under DOS 2
// "ignore") and notes the code.
#include <cstdint>
#include <string_view>

#include "platform/machine/registers.h"
#include "platform/runtime/program.h"
#include "platform/runtime/run_errors.h"
#include "platform/runtime/runtime_state.h"

namespace rt {

enum class IoMode : uint8_t { Tested, Untested };
inline constexpr IoMode Tested = IoMode::Tested;
inline constexpr IoMode Untested = IoMode::Untested;

// The pending error, 0 when none; reading it clears it.
uint16_t IoResult(const Program& p);
inline bool IoPending(const Program& p) {
  return p.runtime().io.pending != 0;
}

// Ends the program with a run-time error report (see above).
[[noreturn]] void RunError(const Program& p, uint16_t code, std::string_view where);

// --- For the run-time's own operations.
// INT 21h by the vector; 0, or the run-time error code of the failure.
uint16_t CallDos(const Program& p, machine::Registers& r);
// A failure becomes the pending error (the first one stays).
void SetIoError(const Program& p, uint16_t code, std::string_view where);
// A name into a field of NameBytes, zero-terminated: whole when it fits. A longer one (which no
// file operation uses) keeps its end behind "...", so a report still tells which file it was.
void HoldName(char (&to)[NameBytes], std::string_view name);
// At the end of an operation: a tested one stops the program when an error is pending.
void FinishIo(const Program& p, IoMode mode);

}  // namespace rt
