#pragma once
#include <cstdint>

#include "platform/machine/memory.h"
#include "platform/runtime/heap_state.h"

namespace rt {

// The program's heap inside its own memory block, kept entirely in guest memory: a free list
// whose records lie in the free blocks themselves, first fit, blocks rounded up to 8 bytes.
class Heap {
 public:
  static constexpr uint32_t Granule = 8;

  Heap(machine::Memory& mem, HeapState& s) : mem_(mem), s_(s) {}

  // The heap is the memory from org to end; nothing allocated yet.
  void Init(machine::FarPtr org, machine::FarPtr end);

  // A block of size bytes, or a null pointer when no free block is large enough.
  machine::FarPtr Allocate(uint32_t size);
  // Give back a block of size bytes, as allocated; neighbouring free blocks merge.
  void Release(machine::FarPtr block, uint32_t size);
  uint32_t LargestFree() const;
  uint32_t TotalFree() const;
  machine::FarPtr Top() const { return s_.top; }  // the heap top: everything above it is free
  machine::FarPtr End() const { return s_.end; }
  machine::FarPtr Org() const { return s_.org; }

 private:
  static uint32_t Rounded(uint32_t size) { return (size + Granule - 1) & ~(Granule - 1); }

  machine::Memory& mem_;
  HeapState& s_;
};

}  // namespace rt
