#include "platform/runtime/heap.h"

#include <gtest/gtest.h>

#include "platform/machine/machine.h"

namespace {

using machine::FarPtr;

struct HeapFixture {
  machine::Machine mach;
  rt::HeapState state{};
  rt::Heap heap{mach.memory(), state};
  HeapFixture() { heap.Init({0x3000, 0}, {0x3000, 0x1000}); }  // 4096 bytes
};

TEST(Heap, AllocatesFromTheTopAndRefusesWhatDoesNotFit) {
  HeapFixture f;
  FarPtr a = f.heap.Allocate(100);
  FarPtr b = f.heap.Allocate(3);
  EXPECT_EQ(a.Linear(), 0x30000u);
  EXPECT_EQ(b.Linear(), 0x30000u + 104) << "blocks are rounded up to 8 bytes";
  EXPECT_TRUE(f.heap.Allocate(4096).IsNull());
  EXPECT_EQ(f.heap.LargestFree(), 4096u - 112);
}

TEST(Heap, ReleasedBlocksAreReusedAndMerge) {
  HeapFixture f;
  FarPtr a = f.heap.Allocate(64);
  FarPtr b = f.heap.Allocate(64);
  FarPtr c = f.heap.Allocate(64);
  f.heap.Release(a, 64);
  f.heap.Release(b, 64);  // merges with a
  EXPECT_EQ(f.heap.Allocate(128), a) << "first fit finds the merged block";
  f.heap.Release(a, 128);
  f.heap.Release(c, 64);  // reaches the top: the whole heap is free again
  EXPECT_EQ(f.heap.Top(), f.heap.Org());
  EXPECT_EQ(f.heap.LargestFree(), 4096u);
  EXPECT_EQ(f.state.freeList, FarPtr{});
}

TEST(Heap, ReleaseInAnyOrderGivesEverythingBack) {
  const int orders[][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
  for (const auto& order : orders) {
    HeapFixture f;
    FarPtr blocks[4];
    for (auto& b : blocks) b = f.heap.Allocate(40);
    for (int i : order) f.heap.Release(blocks[i], 40);
    EXPECT_EQ(f.heap.Top(), f.heap.Org());
    EXPECT_EQ(f.heap.TotalFree(), 4096u);
    EXPECT_EQ(f.heap.LargestFree(), 4096u);
  }
}

TEST(Heap, SplitsALargerFreeBlock) {
  HeapFixture f;
  FarPtr a = f.heap.Allocate(256);
  FarPtr guard = f.heap.Allocate(8);
  f.heap.Release(a, 256);
  FarPtr small = f.heap.Allocate(16);
  EXPECT_EQ(small, a);
  EXPECT_EQ(f.heap.Allocate(240).Linear(), a.Linear() + 16);
  (void)guard;
}

}  // namespace
