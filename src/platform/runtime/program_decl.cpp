#include "platform/runtime/program_decl.h"

#include "platform/runtime/console.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/interrupts.h"

namespace rt {

namespace {

using machine::FarPtr;
using machine::Registers;
constexpr uint32_t RoutineBytes = 8;  // each routine's stub, at its own address in the code area
static_assert(RoutineBytes >= machine::RoutineStubBytes);

void SetVector(machine::Machine& m, uint8_t n, FarPtr to) {
  Registers r;
  r.ah(dos_fn::SetVector);
  r.al(n);
  r.ds = to.seg;
  r.dx = to.off;
  m.Interrupt(DosInt, r);
}

}  // namespace

FarPtr Program::ReserveCode(uint32_t bytes) const {
  ProcessState& s = runtime().process;
  if (s.codeUsed + bytes > s.codeBytes) throw machine::Fault("the program's code area is full");
  FarPtr at = FarPtr::FromLinear(FarPtr{s.codeSegment, 0}.Linear() + s.codeUsed);
  s.codeUsed += bytes;
  return at;
}

FarPtr Program::InstallRoutine(machine::Routine routine) const {
  FarPtr at = ReserveCode(RoutineBytes);
  machine().InstallRoutine(at, std::move(routine));
  return at;
}

FarPtr Program::AddressOf(const void* guestObject) const {
  const uint8_t* base = memory().Data(0, 1);
  return FarPtr::FromLinear(uint32_t(static_cast<const uint8_t*>(guestObject) - base));
}

void StartRuntime(machine::Machine& m, const dos::LoadedProgram& loaded) {
  // The start-up code loads the program's data segment, as a compiled program's does; SS:SP
  // and ES stay as exec set them.
  m.Running().ds = loaded.dataSegment;
  Program p(m, loaded.dataSegment);
  RuntimeData& rd = p.runtime();
  ProcessState& s = rd.process;
  s.psp = loaded.psp;
  s.codeSegment = loaded.codeSegment;
  s.codeBytes = loaded.codeBytes;
  s.codeUsed = 0;
  s.stackSegment = loaded.stackSegment;
  s.stackTop = loaded.stackPointer;
  s.heapSegment = loaded.heapSegment;
  s.blockEnd = loaded.blockEnd;
  s.environment = loaded.environment;
  Registers version;
  version.ah(dos_fn::Version);
  m.Interrupt(DosInt, version);
  s.dosMajor = version.al();
  s.dosMinor = version.ah();

  p.heap().Init({loaded.heapSegment, 0}, {loaded.blockEnd, 0});
  p.console().Init();

  for (int i = 0; i < SavedVectorCount; ++i) {
    Registers r;
    r.ah(dos_fn::GetVector);
    r.al(SavedVectorNumbers[i]);
    m.Interrupt(DosInt, r);
    rd.vectors.saved[i] = {r.es, r.bx};
  }
  machine::Machine* mp = &m;
  uint16_t dataSegment = loaded.dataSegment;
  FarPtr breakHandler =
      p.InstallRoutine([mp, dataSegment](Registers&) { Halt(Program(*mp, dataSegment), CtrlCExitCode); });
  FarPtr criticalHandler = p.InstallRoutine([mp, dataSegment](Registers& r) {
    Program program(*mp, dataSegment);
    program.runtime().io.criticalCode = uint8_t((r.di & critical::CodeMask) + 1);
    r.al(program.runtime().process.dosMajor >= 3 ? critical::Fail : critical::Ignore);
  });
  SetVector(m, CtrlCInt, breakHandler);
  SetVector(m, CriticalErrorInt, criticalHandler);
}

}  // namespace rt
