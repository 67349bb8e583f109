#include "platform/dos/memory_blocks.h"

#include <gtest/gtest.h>

#include "dos_fixture.h"

namespace {

using namespace dos::mcb;
using dos::Error;

constexpr uint16_t First = 0x1000;
constexpr uint16_t Top = 0x2000;  // 0FFFh paragraphs of blocks and their MCBs

// The chain as owner/size pairs, owner 0 free.
std::vector<std::pair<uint16_t, uint16_t>> Chain(const machine::Memory& mem) {
  std::vector<std::pair<uint16_t, uint16_t>> out;
  auto blocks = Walk(mem, First);
  EXPECT_TRUE(blocks.ok());
  for (const Block& b : blocks.value) out.emplace_back(b.owner, b.paragraphs);
  return out;
}

struct Chains : ::testing::Test {
  machine::Machine m;
  machine::Memory& mem = m.memory();
  uint16_t largest = 0;
  uint16_t a = 0, b = 0, c = 0;
  void SetUp() override {
    InitChain(mem, First, Top);
    a = Allocate(mem, First, 0x100, 0x50, largest).value;
    b = Allocate(mem, First, 0x200, 0x50, largest).value;
    c = Allocate(mem, First, 0x100, 0x60, largest).value;
  }
};

TEST_F(Chains, AllocationSplitsTheFreeBlockInOrder) {
  using V = std::vector<std::pair<uint16_t, uint16_t>>;
  EXPECT_EQ(Chain(mem), (V{{0x50, 0x100}, {0x50, 0x200}, {0x60, 0x100}, {0, 0xBFC}}));
  EXPECT_EQ(a, First + 1);
  EXPECT_EQ(b, a + 0x101);
  EXPECT_EQ(At(mem, c).type, Middle);
  EXPECT_EQ(mem.At<Mcb>({uint16_t(c + 0x100), 0}).type, Last);
}

TEST_F(Chains, FreedNeighboursMerge) {
  using V = std::vector<std::pair<uint16_t, uint16_t>>;
  ASSERT_EQ(Free(mem, First, b), Error::None);
  EXPECT_EQ(Chain(mem), (V{{0x50, 0x100}, {0, 0x200}, {0x60, 0x100}, {0, 0xBFC}}));
  ASSERT_EQ(Free(mem, First, a), Error::None);
  EXPECT_EQ(Chain(mem), (V{{0, 0x301}, {0x60, 0x100}, {0, 0xBFC}})) << "merged with the block after it";
  ASSERT_EQ(Free(mem, First, c), Error::None);
  EXPECT_EQ(Chain(mem), (V{{0, 0x0FFF}})) << "the whole area is one free block again";
  EXPECT_EQ(Allocate(mem, First, 0x301, 1, largest).value, a) << "first fit takes the merged space";
}

TEST_F(Chains, ResizeShrinksGrowsAndRefuses) {
  using V = std::vector<std::pair<uint16_t, uint16_t>>;
  ASSERT_EQ(Resize(mem, First, b, 0x80, largest), Error::None);
  EXPECT_EQ(Chain(mem), (V{{0x50, 0x100}, {0x50, 0x80}, {0, 0x17F}, {0x60, 0x100}, {0, 0xBFC}}));
  ASSERT_EQ(Resize(mem, First, b, 0x1F0, largest), Error::None) << "grows into the free block after it";
  EXPECT_EQ(Chain(mem), (V{{0x50, 0x100}, {0x50, 0x1F0}, {0, 0x0F}, {0x60, 0x100}, {0, 0xBFC}}));
  EXPECT_EQ(Resize(mem, First, b, 0x300, largest), Error::InsufficientMemory);
  EXPECT_EQ(largest, 0x200) << "the most it could have";
  EXPECT_EQ(Chain(mem)[1], (std::pair<uint16_t, uint16_t>{0x50, 0x1F0})) << "a refused resize leaves it";
  ASSERT_EQ(Resize(mem, First, c, 0xC00, largest), Error::None) << "the last block grows into the free end";
  auto chain = Chain(mem);
  EXPECT_EQ(chain[chain.size() - 2], (std::pair<uint16_t, uint16_t>{0x60, 0xC00}));
  EXPECT_EQ(chain.back(), (std::pair<uint16_t, uint16_t>{0, 0xFC}));
}

TEST_F(Chains, ErrorsNameTheFault) {
  EXPECT_EQ(Allocate(mem, First, 0xF000, 1, largest).error, Error::InsufficientMemory);
  EXPECT_EQ(largest, 0xBFC) << "the largest free block";
  EXPECT_EQ(Free(mem, First, b + 1), Error::InvalidBlock) << "not a block of the chain";
  mem.At<Mcb>({uint16_t(b - 1), 0}).type = 'X';
  EXPECT_EQ(Free(mem, First, c), Error::McbDestroyed);
  EXPECT_EQ(Walk(mem, First).error, Error::McbDestroyed);
}

// Through INT 21h: the errors in registers.
TEST(DosMemory, FunctionsAnswerInRegisters) {
  dos_test::DosMachine d;
  machine::Registers r;
  r.ah(0x48);
  r.bx = 0xFFFF;
  r = d.Int21(r);
  EXPECT_TRUE(r.Carry());
  EXPECT_EQ(r.ax, 8);
  uint16_t all = r.bx;
  EXPECT_EQ(all, 0xA000 - dos::FirstMcbSegment - 1) << "every paragraph up to A000h but the MCB";

  r = {};
  r.ah(0x48);
  r.bx = 0x40;
  r = d.Int21(r);
  ASSERT_FALSE(r.Carry());
  uint16_t block = r.ax;
  EXPECT_EQ(uint16_t(dos::mcb::At(d.m.memory(), block).owner), dos::RootPspSegment)
      << "owned by the current PSP";

  r = {};
  r.ah(0x4A);
  r.es = block;
  r.bx = 0xFFFF;
  r = d.Int21(r);
  EXPECT_EQ(r.ax, 8);
  EXPECT_EQ(r.bx, all) << "the most this block can grow to";

  r = {};
  r.ah(0x49);
  r.es = block;
  EXPECT_FALSE(d.Int21(r).Carry());
  r = {};
  r.ah(0x49);
  r.es = uint16_t(block + 1);
  EXPECT_EQ(d.Int21(r).ax, 9) << "not a block";
}

// Freeing a block leaves its bytes, its code among them, as they are, as DOS does; the code is
// gone once the block's next owner writes over it, and a call into it is then a fault.
TEST(DosMemory, CodeInAFreedBlockLastsUntilTheBlockIsUsedAgain) {
  dos_test::DosMachine d;
  auto allocate = [&] {
    machine::Registers r;
    r.ah(0x48);
    r.bx = 0x40;
    r = d.Int21(r);
    EXPECT_FALSE(r.Carry());
    return r.ax;
  };
  uint16_t block = allocate();
  const machine::FarPtr code{block, 0x10};
  int runs = 0;
  d.m.InstallRoutine(code, [&](machine::Registers&) { ++runs; });
  auto call = [&] {
    machine::Registers r;
    d.m.Call(code, r);
  };

  machine::Registers r;
  r.ah(0x49);
  r.es = block;
  ASSERT_FALSE(d.Int21(r).Carry());
  call();
  EXPECT_EQ(runs, 1) << "freed, not yet overwritten";

  ASSERT_EQ(allocate(), block) << "the same paragraphs handed out again";
  d.m.memory().Fill(machine::FarPtr{block, 0}.Linear(), 0x40 * 16, 0x90);  // the new owner's bytes
  EXPECT_FALSE(d.m.HasRoutine(code));
  EXPECT_THROW(call(), machine::Fault);
  EXPECT_EQ(runs, 1);
}

}  // namespace
