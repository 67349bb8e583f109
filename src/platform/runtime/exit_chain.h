#pragma once
// The end of a program: the exit chain, the exit code and Halt.
//
// The chain is one far pointer in the run-time's data, ExitProc. At the end of the program the
// run-time takes it, sets it to null and calls the procedure it pointed to (a far call, DS = the
// program's data segment), again and again until it stays null. A procedure joins the chain by
// keeping the pointer it finds and putting its own address there; when it runs it puts the kept
// pointer back, so the procedures run in the reverse order of joining, and one may join (or
// re-join) while the chain runs. AddExitProc does that bookkeeping for a native procedure.
//
// Halt(code): the exit code is set, the chain runs (its procedures may change the exit code, and
// may read RuntimeData::exit.errorCode, the run-time error about to be reported, or set it to 0
// to drop the report), the vectors the run-time took over at start are put back, the run-time
// error report is written, and the program ends through INT 21h function 4Ch. It never returns: DOS unwinds
// to the exec that started the program. Function 31h (keep) does not run the chain.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/machine/far_ptr.h"

namespace rt {

class Program;

machine::FarPtr ExitProc(const Program& p);
void SetExitProc(const Program& p, machine::FarPtr procedure);

// A procedure at the head of the chain; it runs once at the end, before those that joined
// earlier. At most MaxAddedExitProcs per program.
void AddExitProc(const Program& p, std::function<void(Program&)> procedure);

uint8_t ExitCode(const Program& p);
void SetExitCode(const Program& p, uint8_t code);

[[noreturn]] void Halt(const Program& p, uint8_t code = 0);

// The report of the run-time error recorded for the end ("Runtime error 5 (file access
// denied) on c:\comevent"), as the end of the program writes it.
std::string RunErrorText(const Program& p);

// The vector an interrupt had before the program started, for those the run-time takes over
// (SavedVectorNumbers); null for any other.
machine::FarPtr SavedVector(const Program& p, uint8_t interrupt);

}  // namespace rt
