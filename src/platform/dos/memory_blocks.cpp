#include "platform/dos/memory_blocks.h"

#include <algorithm>
#include <cstring>

namespace dos::mcb {

namespace {

using machine::Memory;

Mcb& McbAt(Memory& mem, uint16_t mcbSegment) {
  return mem.At<Mcb>({mcbSegment, 0});
}
const Mcb& McbAt(const Memory& mem, uint16_t mcbSegment) {
  return mem.At<Mcb>({mcbSegment, 0});
}

bool ValidType(char type) {
  return type == Middle || type == Last;
}

// The MCB of the block after this one, or 0 after the last.
Result<uint16_t> NextMcb(const Memory& mem, uint16_t mcbSegment) {
  const Mcb& b = McbAt(mem, mcbSegment);
  if (!ValidType(b.type)) return Error::McbDestroyed;
  if (b.type == Last) return uint16_t(0);
  uint32_t next = uint32_t(mcbSegment) + b.size + 1;
  if (next > 0xFFFF || !ValidType(McbAt(mem, uint16_t(next)).type)) return Error::McbDestroyed;
  return uint16_t(next);
}

// Joins the free blocks that follow this one to it.
void MergeFollowing(Memory& mem, uint16_t mcbSegment) {
  Mcb& b = McbAt(mem, mcbSegment);
  while (b.type == Middle) {
    Mcb& next = McbAt(mem, uint16_t(mcbSegment + b.size + 1));
    if (next.owner != FreeOwner || !ValidType(next.type)) return;
    b.size = uint16_t(b.size + next.size + 1);
    b.type = next.type;
  }
}

// Cuts a block to `paragraphs`, the rest becoming a free block of its own.
void Split(Memory& mem, uint16_t mcbSegment, uint16_t paragraphs) {
  Mcb& b = McbAt(mem, mcbSegment);
  if (paragraphs >= b.size) return;
  uint16_t restSegment = uint16_t(mcbSegment + paragraphs + 1);
  Mcb& rest = McbAt(mem, restSegment);
  rest = Mcb{};
  rest.type = b.type;
  rest.owner = FreeOwner;
  rest.size = uint16_t(b.size - paragraphs - 1);
  b.type = Middle;
  b.size = paragraphs;
  MergeFollowing(mem, restSegment);
}

// The MCB segment of the block at `segment`, with the MCB before it (0 for the first).
struct Found {
  uint16_t mcb;
  uint16_t previous;
};
Result<Found> Find(const Memory& mem, uint16_t firstMcb, uint16_t segment) {
  uint16_t previous = 0;
  for (uint16_t at = firstMcb; at != 0;) {
    if (uint16_t(at + 1) == segment) return Found{at, previous};
    auto next = NextMcb(mem, at);
    if (!next.ok()) return next.error;
    previous = at;
    at = next.value;
  }
  return Error::InvalidBlock;
}

}  // namespace

void InitChain(Memory& mem, uint16_t firstMcb, uint16_t topSegment) {
  Mcb& b = McbAt(mem, firstMcb);
  b = Mcb{};
  b.type = Last;
  b.owner = FreeOwner;
  b.size = uint16_t(topSegment - firstMcb - 1);
}

Result<std::vector<Block>> Walk(const Memory& mem, uint16_t firstMcb) {
  std::vector<Block> blocks;
  for (uint16_t at = firstMcb; at != 0;) {
    const Mcb& b = McbAt(mem, at);
    if (!ValidType(b.type)) return Error::McbDestroyed;
    blocks.push_back({uint16_t(at + 1), b.size, b.owner, b.type == Last});
    auto next = NextMcb(mem, at);
    if (!next.ok()) return next.error;
    at = next.value;
  }
  return blocks;
}

Result<uint16_t> Allocate(Memory& mem, uint16_t firstMcb, uint16_t paragraphs, uint16_t owner,
                          uint16_t& largest) {
  largest = 0;
  for (uint16_t at = firstMcb; at != 0;) {
    Mcb& b = McbAt(mem, at);
    if (!ValidType(b.type)) return Error::McbDestroyed;
    if (b.owner == FreeOwner) {
      MergeFollowing(mem, at);  // a chain left unmerged by someone else's hands
      if (b.size >= paragraphs) {
        Split(mem, at, paragraphs);
        b.owner = owner;
        std::memset(b.name, 0, sizeof b.name);
        return uint16_t(at + 1);
      }
      largest = std::max(largest, uint16_t(b.size));  // a copy: the field is packed
    }
    auto next = NextMcb(mem, at);
    if (!next.ok()) return next.error;
    at = next.value;
  }
  return Error::InsufficientMemory;
}

Error Free(Memory& mem, uint16_t firstMcb, uint16_t segment) {
  auto found = Find(mem, firstMcb, segment);
  if (!found.ok()) return found.error;
  McbAt(mem, found.value.mcb).owner = FreeOwner;
  MergeFollowing(mem, found.value.mcb);
  uint16_t previous = found.value.previous;
  if (previous != 0 && McbAt(mem, previous).owner == FreeOwner) MergeFollowing(mem, previous);
  return Error::None;
}

Error Resize(Memory& mem, uint16_t firstMcb, uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
  auto found = Find(mem, firstMcb, segment);
  if (!found.ok()) return found.error;
  uint16_t at = found.value.mcb;
  Mcb& b = McbAt(mem, at);
  if (paragraphs > b.size) {
    uint16_t own = b.size;
    MergeFollowing(mem, at);
    if (paragraphs > b.size) {
      largest = b.size;
      Split(mem, at, own);
      return Error::InsufficientMemory;
    }
  }
  Split(mem, at, paragraphs);
  return Error::None;
}

uint16_t LargestFree(const Memory& mem, uint16_t firstMcb) {
  uint16_t largest = 0;
  uint16_t run = 0;  // adjacent free blocks count as one, as an allocation would merge them
  bool inRun = false;
  auto blocks = Walk(mem, firstMcb);
  if (!blocks.ok()) return 0;
  for (const Block& b : blocks.value) {
    if (b.owner == FreeOwner) {
      run = inRun ? uint16_t(run + b.paragraphs + 1) : b.paragraphs;
      inRun = true;
      largest = std::max(largest, run);
    } else {
      inRun = false;
    }
  }
  return largest;
}

void SetOwner(Memory& mem, uint16_t segment, uint16_t owner) {
  At(mem, segment).owner = owner;
}

void SetName(Memory& mem, uint16_t segment, const char* name, size_t length) {
  Mcb& b = At(mem, segment);
  std::memset(b.name, 0, sizeof b.name);
  std::memcpy(b.name, name, std::min(length, sizeof b.name));
}

}  // namespace dos::mcb
