#pragma once
#include <cstdint>

namespace machine {

namespace flag {
constexpr uint16_t Carry = 0x0001;
constexpr uint16_t Zero = 0x0040;
constexpr uint16_t Interrupt = 0x0200;
}  // namespace flag

// The registers a native routine is given and may change. The byte halves are accessors:
// r.al() reads AL, r.al(0x1C) sets it.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0, sp = 0;
  uint16_t ds = 0, es = 0, ss = 0;
  uint16_t flags = flag::Interrupt | 0x0002;

#define MACHINE_HALVES(reg, lo, hi)                      \
  uint8_t lo() const {                                   \
    return uint8_t(reg);                                 \
  }                                                      \
  uint8_t hi() const {                                   \
    return uint8_t(reg >> 8);                            \
  }                                                      \
  void lo(uint8_t v) {                                   \
    reg = uint16_t((reg & 0xFF00) | v);                  \
  }                                                      \
  void hi(uint8_t v) {                                   \
    reg = uint16_t((reg & 0x00FF) | (uint16_t(v) << 8)); \
  }
  MACHINE_HALVES(ax, al, ah)
  MACHINE_HALVES(bx, bl, bh)
  MACHINE_HALVES(cx, cl, ch)
  MACHINE_HALVES(dx, dl, dh)
#undef MACHINE_HALVES

  bool Carry() const {
    return flags & flag::Carry;
  }
  void SetCarry(bool on) {
    SetFlag(flag::Carry, on);
  }
  bool Zero() const {
    return flags & flag::Zero;
  }
  void SetZero(bool on) {
    SetFlag(flag::Zero, on);
  }
  void SetFlag(uint16_t f, bool on) {
    flags = on ? uint16_t(flags | f) : uint16_t(flags & ~f);
  }
};

}  // namespace machine
