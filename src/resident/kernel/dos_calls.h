#pragma once
// The DOS services the kernel and the manager call, each through the live INT 21h vector, so
// that whatever hooks it (the kernel's own call filter during a pop-up) sees the call.
#include <cstdint>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/runtime/interrupts.h"

namespace resident::dos_call {

using machine::FarPtr;
using machine::Machine;
using machine::Registers;

namespace fn = rt::dos_fn;

inline Registers Call(Machine& m, Registers r) {
  m.Interrupt(rt::DosInt, r);
  return r;
}

inline Registers Function(Machine& m, uint8_t ah, uint8_t al = 0) {
  Registers r;
  r.ah(ah);
  r.al(al);
  return Call(m, r);
}

inline FarPtr GetVector(Machine& m, uint8_t n) {
  Registers r = Function(m, fn::GetVector, n);
  return {r.es, r.bx};
}

inline void SetVector(Machine& m, uint8_t n, FarPtr to) {
  Registers r;
  r.ah(fn::SetVector);
  r.al(n);
  r.ds = to.seg;
  r.dx = to.off;
  Call(m, r);
}

inline uint16_t CurrentPsp(Machine& m) {
  return Function(m, fn::GetPsp).bx;
}

inline void SetCurrentPsp(Machine& m, uint16_t psp) {
  Registers r;
  r.ah(fn::SetPsp);
  r.bx = psp;
  Call(m, r);
}

inline FarPtr Dta(Machine& m) {
  Registers r = Function(m, fn::GetDta);
  return {r.es, r.bx};
}

inline void SetDta(Machine& m, FarPtr dta) {
  Registers r;
  r.ah(fn::SetDta);
  r.ds = dta.seg;
  r.dx = dta.off;
  Call(m, r);
}

inline uint8_t BreakState(Machine& m) {
  return Function(m, fn::BreakState, fn::GetBreak).dl();
}

inline void SetBreakState(Machine& m, uint8_t on) {
  Registers r;
  r.ah(fn::BreakState);
  r.al(fn::SetBreak);
  r.dl(on);
  Call(m, r);
}

inline void FreeBlock(Machine& m, uint16_t segment) {
  Registers r;
  r.ah(fn::FreeMemory);
  r.es = segment;
  Call(m, r);
}

inline void CloseHandle(Machine& m, uint16_t handle) {
  Registers r;
  r.ah(fn::Close);
  r.bx = handle;
  Call(m, r);
}

// Bytes to a DOS handle (standard output is handle 1).
inline void WriteHandle(Machine& m, uint16_t handle, FarPtr bytes, uint16_t count) {
  Registers r;
  r.ah(fn::Write);
  r.bx = handle;
  r.ds = bytes.seg;
  r.dx = bytes.off;
  r.cx = count;
  Call(m, r);
}

// A text on standard output, character by character.
inline void WriteStdout(Machine& m, std::string_view text) {
  for (char c : text) {
    Registers r;
    r.ah(fn::DisplayChar);
    r.dl(uint8_t(c));
    Call(m, r);
  }
}

}  // namespace resident::dos_call
