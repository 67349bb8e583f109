#include "platform/runtime/exit_chain.h"

#include <cstring>
#include <string>

#include "platform/runtime/interrupts.h"
#include "platform/runtime/program.h"
#include "platform/runtime/run_errors.h"

namespace rt {

namespace {

using machine::FarPtr;
using machine::Registers;

void RestoreVectors(const Program& p) {
  const VectorState& v = p.runtime().vectors;
  for (int i = 0; i < SavedVectorCount; ++i) {
    Registers r;
    r.ah(dos_fn::SetVector);
    r.al(SavedVectorNumbers[i]);
    r.ds = v.saved[i].seg;
    r.dx = v.saved[i].off;
    p.machine().Interrupt(DosInt, r);
  }
}

void Report(const Program& p) {
  std::string text = RunErrorText(p);
  if (machine::HostLink* host = p.machine().host()) host->Notice(text);
  text += "\r\n";
  for (char c : text) {
    Registers r;
    r.ah(dos_fn::DisplayChar);
    r.dl(uint8_t(c));
    p.machine().Interrupt(DosInt, r);
  }
}

}  // namespace

FarPtr ExitProc(const Program& p) {
  return p.runtime().exit.exitProc;
}
void SetExitProc(const Program& p, FarPtr procedure) {
  p.runtime().exit.exitProc = procedure;
}
uint8_t ExitCode(const Program& p) {
  return p.runtime().exit.exitCode;
}
void SetExitCode(const Program& p, uint8_t code) {
  p.runtime().exit.exitCode = code;
}

void AddExitProc(const Program& p, std::function<void(Program&)> procedure) {
  ExitState& e = p.runtime().exit;
  if (e.addedCount >= MaxAddedExitProcs) throw machine::Fault("too many exit procedures");
  uint8_t slot = e.addedCount++;
  e.added[slot] = e.exitProc;
  machine::Machine* m = &p.machine();
  uint16_t dataSegment = p.dataSegment();
  e.exitProc = p.InstallRoutine([m, dataSegment, slot, procedure](Registers&) {
    Program program(*m, dataSegment);
    ExitState& state = program.runtime().exit;
    state.exitProc = state.added[slot];
    procedure(program);
  });
}

void Halt(const Program& p, uint8_t code) {
  ExitState& e = p.runtime().exit;
  e.exitCode = code;
  e.halting = 1;
  for (;;) {
    FarPtr procedure = e.exitProc;
    if (procedure.IsNull()) break;
    e.exitProc = {};
    Registers r;
    r.ds = p.dataSegment();
    p.machine().Call(procedure, r);
  }
  RestoreVectors(p);
  if (e.errorCode) {
    Report(p);
    e.errorCode = 0;
  }
  Registers r;
  r.ah(dos_fn::Exit);
  r.al(e.exitCode);
  p.machine().Interrupt(DosInt, r);
  throw machine::Fault("DOS did not end the program");
}

FarPtr SavedVector(const Program& p, uint8_t interrupt) {
  for (int i = 0; i < SavedVectorCount; ++i) {
    if (SavedVectorNumbers[i] == interrupt) return p.runtime().vectors.saved[i];
  }
  return {};
}

std::string RunErrorText(const Program& p) {
  const ExitState& e = p.runtime().exit;
  std::string text =
      "Runtime error " + std::to_string(e.errorCode) + " (" + std::string(IoErrorText(e.errorCode)) + ")";
  size_t fileLength = strnlen(e.errorFile, NameBytes);
  if (fileLength) text += " on " + std::string(e.errorFile, fileLength);
  return text;
}

}  // namespace rt
