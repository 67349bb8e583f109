#pragma once
#include <cstdint>

namespace morvel {

#pragma pack(push, 1)
// The keyword search's progress through the list area; SearchText itself is the visit's.
struct SearchState {
  uint16_t FoundCount;  // matches so far
  uint16_t SearchRow;   // screen row of the next match, 3 to 22
};
#pragma pack(pop)

}  // namespace morvel
