#include "platform/runtime/heap.h"

#include <algorithm>

namespace rt {

using machine::FarPtr;

namespace {

#pragma pack(push, 1)
// At the start of every free block below the heap top.
struct FreeRecord {
  FarPtr next;
  uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(FreeRecord) == Heap::Granule);
}  // namespace

void Heap::Init(FarPtr org, FarPtr end) {
  s_.org = FarPtr::FromLinear((org.Linear() + Granule - 1) & ~(Granule - 1));
  s_.top = s_.org;
  s_.end = FarPtr::FromLinear(end.Linear() & ~(Granule - 1));
  s_.freeList = {};
}

FarPtr Heap::Allocate(uint32_t size) {
  if (size == 0) return {};
  size = Rounded(size);
  // First fit in the free list, splitting off the rest.
  FarPtr link{};  // the record whose next field points at the candidate; null: the list head
  for (FarPtr p = s_.freeList; !p.IsNull();) {
    auto& rec = mem_.At<FreeRecord>(p);
    if (rec.size >= size) {
      FarPtr following = rec.next;
      if (rec.size > size) {
        FarPtr rest = FarPtr::FromLinear(p.Linear() + size);
        mem_.At<FreeRecord>(rest) = {rec.next, rec.size - size};
        following = rest;
      }
      if (link.IsNull()) {
        s_.freeList = following;
      } else {
        mem_.At<FreeRecord>(link).next = following;
      }
      return p;
    }
    link = p;
    p = rec.next;
  }
  if (s_.end.Linear() - s_.top.Linear() < size) return {};
  FarPtr block = s_.top;
  s_.top = FarPtr::FromLinear(s_.top.Linear() + size);
  return block;
}

void Heap::Release(FarPtr block, uint32_t size) {
  if (block.IsNull() || size == 0) return;
  size = Rounded(size);
  uint32_t start = block.Linear();
  // Keep the list in address order so neighbours can merge.
  FarPtr prev{};
  FarPtr next = s_.freeList;
  while (!next.IsNull() && next.Linear() < start) {
    prev = next;
    next = mem_.At<FreeRecord>(next).next;
  }
  FarPtr self = FarPtr::FromLinear(start);
  mem_.At<FreeRecord>(self) = {next, size};
  if (!next.IsNull() && start + size == next.Linear()) {
    auto& following = mem_.At<FreeRecord>(next);
    mem_.At<FreeRecord>(self) = {following.next, size + following.size};
  }
  if (prev.IsNull()) {
    s_.freeList = self;
  } else {
    auto& before = mem_.At<FreeRecord>(prev);
    if (prev.Linear() + before.size == start) {
      before.size += mem_.At<FreeRecord>(self).size;
      before.next = mem_.At<FreeRecord>(self).next;
      self = prev;
    } else {
      before.next = self;
    }
  }
  // A free block that reaches the heap top gives its room back to the top.
  auto& last = mem_.At<FreeRecord>(self);
  if (self.Linear() + last.size == s_.top.Linear() && last.next.IsNull()) {
    s_.top = self;
    if (self == s_.freeList) {
      s_.freeList = {};
    } else {
      for (FarPtr p = s_.freeList; !p.IsNull(); p = mem_.At<FreeRecord>(p).next) {
        if (mem_.At<FreeRecord>(p).next == self) {
          mem_.At<FreeRecord>(p).next = {};
          break;
        }
      }
    }
  }
}

uint32_t Heap::LargestFree() const {
  uint32_t largest = s_.end.Linear() - s_.top.Linear();
  for (FarPtr p = s_.freeList; !p.IsNull(); p = mem_.At<FreeRecord>(p).next) {
    largest = std::max(largest, mem_.At<FreeRecord>(p).size);
  }
  return largest;
}

uint32_t Heap::TotalFree() const {
  uint32_t total = s_.end.Linear() - s_.top.Linear();
  for (FarPtr p = s_.freeList; !p.IsNull(); p = mem_.At<FreeRecord>(p).next)
    total += mem_.At<FreeRecord>(p).size;
  return total;
}

}  // namespace rt
