#pragma once
#include <cstdint>

namespace machine {

// A real-mode address. Linear = segment x 16 + offset, wrapping at 1 MiB. Packed like every
// guest structure it stands in: a far pointer lies at any byte of a record, and its member
// functions are called there.
#pragma pack(push, 1)
struct FarPtr {
  uint16_t off = 0;  // offset first: this is how a far pointer lies in guest memory
  uint16_t seg = 0;

  constexpr FarPtr() = default;
  constexpr FarPtr(uint16_t segment, uint16_t offset) : off(offset), seg(segment) {}

  constexpr uint32_t Linear() const { return ((uint32_t(seg) << 4) + off) & 0xFFFFF; }
  constexpr bool IsNull() const { return seg == 0 && off == 0; }
  constexpr FarPtr operator+(uint32_t delta) const { return {seg, uint16_t(off + delta)}; }
  constexpr bool operator==(const FarPtr&) const = default;

  // The normalised form of a linear address: offset below 16.
  static constexpr FarPtr FromLinear(uint32_t linear) {
    return {uint16_t((linear & 0xFFFFF) >> 4), uint16_t(linear & 0xF)};
  }
};
#pragma pack(pop)
static_assert(sizeof(FarPtr) == 4 && alignof(FarPtr) == 1);

}  // namespace machine
