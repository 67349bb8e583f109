#pragma once
// The DOS services the kernel and the manager call, each through the live INT 21h vector, so
// that whatever hooks it (the kernel's own call filter during a pop-up) sees the call.
#include <cstdint>
#include <string_view>

#include "platform/machine/machine.h"

namespace resident::dos_call {

using machine::FarPtr;
using machine::Machine;
using machine::Registers;

constexpr uint8_t DosInt = 0x21;

namespace fn {
constexpr uint8_t DisplayChar = 0x02;
constexpr uint8_t SetDta = 0x1A;
constexpr uint8_t SetVector = 0x25;
constexpr uint8_t GetDta = 0x2F;
constexpr uint8_t Version = 0x30;
constexpr uint8_t Keep = 0x31;
constexpr uint8_t BreakState = 0x33;
constexpr uint8_t InDosAddress = 0x34;
constexpr uint8_t GetVector = 0x35;
constexpr uint8_t Close = 0x3E;
constexpr uint8_t Write = 0x40;
constexpr uint8_t FreeMemory = 0x49;
constexpr uint8_t SetPsp = 0x50;
constexpr uint8_t GetPsp = 0x51;
constexpr uint8_t Bindery = 0xE3;
}  // namespace fn

inline Registers Call(Machine& m, Registers r) {
  m.Interrupt(DosInt, r);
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

inline uint16_t CurrentPsp(Machine& m) { return Function(m, fn::GetPsp).bx; }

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

inline uint8_t BreakState(Machine& m) { return Function(m, fn::BreakState, 0x00).dl(); }

inline void SetBreakState(Machine& m, uint8_t on) {
  Registers r;
  r.ah(fn::BreakState);
  r.al(0x01);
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
