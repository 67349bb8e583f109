#pragma once
#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/runtime/console.h"
#include "platform/runtime/console_state.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/heap_state.h"
#include "platform/runtime/runtime_state.h"

namespace rt {

#pragma pack(push, 1)
// The run-time's own part of every program's data segment, at DS:0000. The program's data
// struct follows it.
struct RuntimeData {
  ConsoleState console;
  HeapState heap;
  ProcessState process;
  ExitState exit;
  IoState io;
  VectorState vectors;
};
#pragma pack(pop)

// A running program as its code sees it: the machine and the program's data segment. It holds
// no state of its own, only where to find it, so a resident routine can make one again from
// nothing but the segment.
class Program {
 public:
  Program(machine::Machine& m, uint16_t dataSegment) : machine_(&m), dataSegment_(dataSegment) {}

  machine::Machine& machine() const { return *machine_; }
  machine::Memory& memory() const { return machine_->memory(); }
  uint16_t dataSegment() const { return dataSegment_; }
  RuntimeData& runtime() const { return memory().At<RuntimeData>({dataSegment_, 0}); }

  Console console() const { return Console(machine(), runtime().console); }
  Heap heap() const { return Heap(memory(), runtime().heap); }

  // Where exec placed the program (program_decl.cpp).
  uint16_t psp() const { return runtime().process.psp; }
  uint16_t codeSegment() const { return runtime().process.codeSegment; }
  machine::FarPtr StackTop() const { return {runtime().process.stackSegment, runtime().process.stackTop}; }
  // A native routine whose stub lies at the next free address of the program's code area: it
  // is there for as long as those bytes are (kept by function 31h with the code area, gone once
  // a freed block is used again). Routines and reserved bytes are handed out in order from the
  // start of the code area.
  machine::FarPtr InstallRoutine(machine::Routine routine) const;
  // Bytes of the code area for data that must lie with the code, in order from its start.
  machine::FarPtr ReserveCode(uint32_t bytes) const;
  // The guest address of an object that lives in guest memory (a record in the data segment).
  machine::FarPtr AddressOf(const void* guestObject) const;

 protected:
  // The program's own data struct, right after the run-time's.
  template <typename Data>
  Data& DataAs() const {
    static_assert(sizeof(RuntimeData) + sizeof(Data) <= 0x10000, "a data segment holds 64 KiB");
    return memory().At<Data>({dataSegment_, uint16_t(sizeof(RuntimeData))});
  }

 private:
  machine::Machine* machine_;
  uint16_t dataSegment_;
};

}  // namespace rt
