#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>

#include "platform/machine/far_ptr.h"

namespace machine {

// The PC's one mebibyte of real-mode memory. Everything a program can see of the machine lives
// here at its PC address; guest structures are read and written in place.
class Memory {
 public:
  static constexpr uint32_t Size = 1u << 20;

  // Zeroed as the host hands out fresh pages: a page no program touches costs nothing.
  Memory() : bytes_(static_cast<uint8_t*>(std::calloc(Size, 1))) {
    if (!bytes_) throw std::bad_alloc();
  }
  ~Memory() { std::free(bytes_); }
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  uint8_t Byte(FarPtr p) const { return bytes_[p.Linear()]; }
  void SetByte(FarPtr p, uint8_t v) { bytes_[p.Linear()] = v; }
  uint16_t Word(FarPtr p) const { return uint16_t(Byte(p) | (Byte(Next(p)) << 8)); }
  void SetWord(FarPtr p, uint16_t v) {
    SetByte(p, uint8_t(v));
    SetByte(Next(p), uint8_t(v >> 8));
  }
  uint32_t Dword(FarPtr p) const { return Word(p) | (uint32_t(Word(p + 2)) << 16); }
  void SetDword(FarPtr p, uint32_t v) {
    SetWord(p, uint16_t(v));
    SetWord(p + 2, uint16_t(v >> 16));
  }
  FarPtr Far(FarPtr p) const { return {Word(p + 2), Word(p)}; }
  void SetFar(FarPtr p, FarPtr v) {
    SetWord(p, v.off);
    SetWord(p + 2, v.seg);
  }

  // Byte runs by linear address; a run that passes the top of memory wraps to 0, as on a PC.
  void Read(uint32_t linear, std::span<uint8_t> out) const;
  void Write(uint32_t linear, std::span<const uint8_t> in);
  void Fill(uint32_t linear, uint32_t count, uint8_t value);
  void Move(uint32_t to, uint32_t from, uint32_t count);  // memmove semantics

  // A guest structure in place. Its type has one-byte alignment and a fixed layout, and must not
  // run past the top of memory.
  template <typename T>
  T& At(FarPtr p) {
    static_assert(std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>);
    static_assert(alignof(T) == 1, "guest structures are packed");
    return *reinterpret_cast<T*>(Checked(p.Linear(), sizeof(T)));
  }
  template <typename T>
  const T& At(FarPtr p) const {
    return const_cast<Memory*>(this)->At<T>(p);
  }

  // Direct access to a contiguous run, for the renderer and bulk copies.
  const uint8_t* Data(uint32_t linear, uint32_t count) const {
    return const_cast<Memory*>(this)->Checked(linear, count);
  }
  uint8_t* Data(uint32_t linear, uint32_t count) { return Checked(linear, count); }

 private:
  static FarPtr Next(FarPtr p) { return FarPtr::FromLinear(p.Linear() + 1); }
  // One check for the whole run; inline, since every guest structure is reached through it.
  uint8_t* Checked(uint32_t linear, uint32_t count) {
    if (linear >= Size || count > Size - linear) [[unlikely]]
      PastTheTop();
    return bytes_ + linear;
  }
  [[noreturn]] static void PastTheTop();

  uint8_t* bytes_;
};

}  // namespace machine
