#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dos/errors.h"
#include "platform/machine/memory.h"

// The memory control block chain over conventional memory. Every block is preceded by a
// one-paragraph MCB; the chain runs from the first MCB to the one marked 'Z'. These functions
// work on guest memory alone, so a test can build a chain without booting DOS.
namespace dos::mcb {

constexpr char Middle = 'M';
constexpr char Last = 'Z';
constexpr uint16_t FreeOwner = 0x0000;
constexpr uint16_t DosOwner = 0x0008;  // the blocks DOS keeps for itself

#pragma pack(push, 1)
struct Mcb {
  char type;       // 'M', or 'Z' for the last block
  uint16_t owner;  // PSP segment of the owner; 0 free
  uint16_t size;   // paragraphs, the MCB itself not counted
  uint8_t reserved[3];
  char name[8];  // the owner's program name, from DOS 4 on
};
#pragma pack(pop)
static_assert(sizeof(Mcb) == 16);
static_assert(offsetof(Mcb, owner) == 1 && offsetof(Mcb, size) == 3 && offsetof(Mcb, name) == 8);

// One block as a walk of the chain sees it: its first paragraph (after the MCB).
struct Block {
  uint16_t segment;
  uint16_t paragraphs;
  uint16_t owner;
  bool last;
};

// One free block of every paragraph from the first MCB up to (not including) the top segment.
void InitChain(machine::Memory& mem, uint16_t firstMcb, uint16_t topSegment);

// Every block, or error 7 when a type byte is neither 'M' nor 'Z' before the top.
Result<std::vector<Block>> Walk(const machine::Memory& mem, uint16_t firstMcb);

// First fit. Error 8 with the largest free block in `largest` when none is big enough.
Result<uint16_t> Allocate(machine::Memory& mem, uint16_t firstMcb, uint16_t paragraphs, uint16_t owner,
                          uint16_t& largest);
// Error 9 when the segment is not a block of the chain. Free neighbours merge.
Error Free(machine::Memory& mem, uint16_t firstMcb, uint16_t segment);
// Shrinks or grows a block in place. Growing takes a free block that follows; error 8 with the
// most this block could have in `largest` when that is not enough.
Error Resize(machine::Memory& mem, uint16_t firstMcb, uint16_t segment, uint16_t paragraphs,
             uint16_t& largest);
uint16_t LargestFree(const machine::Memory& mem, uint16_t firstMcb);

void SetOwner(machine::Memory& mem, uint16_t segment, uint16_t owner);
void SetName(machine::Memory& mem, uint16_t segment, const char* name, size_t length);
inline Mcb& At(machine::Memory& mem, uint16_t segment) {
  return mem.At<Mcb>({uint16_t(segment - 1), 0});
}

}  // namespace dos::mcb
