#pragma once
#include <cstdint>

#include "platform/machine/far_ptr.h"

namespace rt {

#pragma pack(push, 1)
// The program's heap, inside its memory block: [org, end). Below `top` lie the blocks in use and
// the free ones chained from `freeList`; from `top` to `end` everything is free. Pointers are
// normalised (offset below 16).
struct HeapState {
  machine::FarPtr org;
  machine::FarPtr top;
  machine::FarPtr end;
  machine::FarPtr freeList;
};
#pragma pack(pop)
static_assert(sizeof(HeapState) == 16);

}  // namespace rt
