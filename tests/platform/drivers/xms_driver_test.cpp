// The XMS driver: its INT 2Fh hook, the control function's calls and answers, and moves between
// conventional and extended memory.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/drivers/driver_pc.h"
#include "platform/drivers/xms.h"
#include "support/interrupt_call.h"

namespace {

using drivers::XmsError;
using drivers::XmsFunction;
using drivers::XmsMoveRecord;
using machine::FarPtr;
using machine::Registers;

constexpr FarPtr MoveRecordAt{0x1F00, 0x0010};

struct XmsPc : drivers_test::DriverPc {
  explicit XmsPc(uint16_t kb = 1024) : DriverPc(machine::Config{.xmsKb = kb}) {}

  Registers Multiplex(uint16_t ax) {
    return testing_support::Int(m, drivers::MultiplexVector, {.ax = ax, .bx = 0x1111, .es = 0x2222});
  }
  // What a program does: ask INT 2Fh for the entry, then far-call it.
  Registers Control(Registers r) {
    Registers entry = Multiplex(0x4310);
    m.Call({entry.es, entry.bx}, r);
    return r;
  }
  Registers Control(XmsFunction f, uint16_t dx = 0) {
    Registers r;
    r.ah(uint8_t(f));
    r.dx = dx;
    return Control(r);
  }
  uint16_t Allocate(uint16_t kb) {
    Registers r = Control(XmsFunction::Allocate, kb);
    EXPECT_EQ(r.ax, drivers::XmsSuccess) << "allocating " << kb << " KB, error " << std::hex << int(r.bl());
    return r.dx;
  }
  // Function 0Bh with the record at DS:SI: 0 on success, else the error.
  uint8_t Move(const XmsMoveRecord& move) {
    std::memcpy(m.memory().Data(MoveRecordAt.Linear(), sizeof move), &move, sizeof move);
    Registers r;
    r.ah(uint8_t(XmsFunction::Move));
    r.ds = MoveRecordAt.seg;
    r.si = MoveRecordAt.off;
    r.bl(0x5A);
    r = Control(r);
    if (r.ax == drivers::XmsSuccess) {
      EXPECT_EQ(r.bl(), 0x5A) << "BL stays on success";
      return 0;
    }
    EXPECT_EQ(r.ax, drivers::XmsFailure);
    return r.bl();
  }
  void Fill(FarPtr at, uint32_t count, uint8_t seed) {
    for (uint32_t i = 0; i < count; ++i)
      m.memory().SetByte(FarPtr::FromLinear(at.Linear() + i), uint8_t(seed + i * 7));
  }
  bool Holds(FarPtr at, uint32_t count, uint8_t seed) const {
    for (uint32_t i = 0; i < count; ++i) {
      if (m.memory().Byte(FarPtr::FromLinear(at.Linear() + i)) != uint8_t(seed + i * 7)) return false;
    }
    return true;
  }
};

// A segment:offset as the move record holds it: the offset in the low word.
constexpr uint32_t Conventional(FarPtr p) {
  return uint32_t(p.seg) << 16 | p.off;
}

TEST(XmsDriver, PresentOrAbsentBySetting) {
  XmsPc without(0);
  EXPECT_EQ(without.Multiplex(0x4300).al(), 0x00) << "DOS answers nothing: not installed";
  Registers none = without.Multiplex(0x4310);
  EXPECT_EQ(FarPtr(none.es, none.bx), FarPtr(0x2222, 0x1111)) << "no entry comes back";
  EXPECT_FALSE(drivers::XmsLoaded(without.m.memory()));

  XmsPc with;
  EXPECT_EQ(with.Multiplex(0x4300).al(), drivers::XmsInstalled);
  Registers entry = with.Multiplex(0x4310);
  EXPECT_EQ(FarPtr(entry.es, entry.bx), drivers::XmsControlEntry);
  EXPECT_TRUE(with.m.HasRoutine(drivers::XmsControlEntry)) << "the entry is a routine's stub";

  Registers version = with.Control(XmsFunction::GetVersion, 0x7777);
  EXPECT_EQ(version.ax, 0x0200);
  EXPECT_EQ(version.bx, drivers::XmsRevision);
  EXPECT_EQ(version.dx, 0) << "no high memory area";
}

// The hook answers its own multiplex calls and hands every other on, to whatever INT 2Fh
// pointed to when the driver loaded.
TEST(XmsDriver, HookChainsEveryOtherMultiplexCall) {
  dos_test::TempFolder folder;
  machine::Machine m(machine::Config{.xmsKb = 64});
  bios::InstallBios(m);
  dos::Dos dos(m, dos::Settings{.driveC = folder.path(), .date = {1994, 3, 15}});
  std::vector<uint16_t> passedOn;
  const FarPtr earlier{0x5000, 0x0000};
  m.InstallRoutine(earlier, [&](Registers& r) {
    passedOn.push_back(r.ax);
    r.cx = 0xC0DE;
  });
  m.SetVector(drivers::MultiplexVector, earlier);
  drivers::InstallXmsDriver(m);
  drivers::InstallXmsDriver(m);  // a second load does not hook again

  for (uint16_t ax : {0x4300, 0x4310, 0x1600, 0x4308, 0x1100, 0xB700}) {
    Registers r;
    r.ax = ax;
    m.Interrupt(drivers::MultiplexVector, r);
  }
  EXPECT_EQ(passedOn, (std::vector<uint16_t>{0x1600, 0x4308, 0x1100, 0xB700}));
  EXPECT_EQ(drivers::XmsState(m.memory()).nextInt2F, earlier);
}

// One call after another on a driver with 1024 KB, each with what it answers.
TEST(XmsDriver, CallsAndAnswers) {
  struct Call {
    const char* intent;
    uint8_t ah;
    uint16_t dx;
    uint16_t ax2;                      // AX after the call
    std::optional<uint8_t> bl2 = {};   // BL after the call
    std::optional<uint16_t> dx2 = {};  // DX after the call (else as it was)
    std::optional<uint16_t> bx2 = {};
  };
  constexpr uint16_t Ok = drivers::XmsSuccess, Failed = drivers::XmsFailure;
  // clang-format off
  const Call calls[] = {
      {"all of it free, in one block", 0x08, 0, 1024, 0x00, 1024},
      {"400 KB: handle 1", 0x09, 400, Ok, {}, 1},
      {"400 KB: handle 2", 0x09, 400, Ok, {}, 2},
      {"224 KB left", 0x08, 0, 224, 0x00, 224},
      {"300 KB is more than there is", 0x09, 300, Failed, 0xA0},
      {"free handle 1", 0x0A, 1, Ok, {}},
      {"a hole of 400 KB before handle 2, 224 after it", 0x08, 0, 400, 0x00, 624},
      {"500 KB fits in no hole, though 624 are free", 0x09, 500, Failed, 0xA0},
      {"300 KB goes in the first hole: handle 1 again", 0x09, 300, Ok, {}, 1},
      {"a block of no size", 0x09, 0, Ok, {}, 3},
      {"its information", 0x0E, 3, Ok, 29, 0, 0x0000},
      {"free a handle twice", 0x0A, 3, Ok, {}},
      {"the second time it is gone", 0x0A, 3, Failed, 0xA2},
      {"handle 0 is conventional memory, not a block", 0x0A, 0, Failed, 0xA2},
      {"a handle past the table", 0x0A, 99, Failed, 0xA2},
      {"lock handle 2: its address, 400 KB above 1 MiB", 0x0C, 2, Ok, {}, 0x0016, 0x4000},
      {"a locked block cannot be freed", 0x0A, 2, Failed, 0xAB},
      {"locked once: count 1, 30 free handles, 400 KB", 0x0E, 2, Ok, 30, 400, 0x0100},
      {"unlock it", 0x0D, 2, Ok, {}},
      {"unlock it again", 0x0D, 2, Failed, 0xAA},
      {"lock a handle that is not there", 0x0C, 7, Failed, 0xA2},
      {"information on a handle that is not there", 0x0E, 7, Failed, 0xA2},
      {"now it can go", 0x0A, 2, Ok, {}},
      {"the high memory area is not offered", 0x01, 0, Failed, 0x80},
      {"nor the A20 line", 0x05, 0, Failed, 0x80},
      {"nor reallocation", 0x0F, 0, Failed, 0x80},
      {"nor upper memory blocks", 0x10, 0, Failed, 0x80},
  };
  // clang-format on
  XmsPc pc;
  for (const Call& c : calls) {
    Registers before;
    before.ah(c.ah);
    before.al(0x33);
    before.bx = 0x5A5A;
    before.cx = 0x4444;
    before.dx = c.dx;
    before.si = 0x6666;
    before.di = 0x7777;
    Registers r = pc.Control(before);
    EXPECT_EQ(r.ax, c.ax2) << c.intent;
    EXPECT_EQ(r.bl(), c.bl2.value_or(c.bx2 ? uint8_t(*c.bx2) : uint8_t(0x5A))) << c.intent;
    EXPECT_EQ(r.bh(), c.bx2 ? uint8_t(*c.bx2 >> 8) : uint8_t(0x5A)) << c.intent;
    EXPECT_EQ(r.dx, c.dx2.value_or(c.dx)) << c.intent;
    EXPECT_TRUE(r.cx == before.cx && r.si == before.si && r.di == before.di)
        << c.intent << ": other registers change";
  }
}

TEST(XmsDriver, MemoryAndHandlesRunOut) {
  XmsPc pc(64);
  uint16_t all = pc.Allocate(64);
  Registers free = pc.Control(XmsFunction::QueryFree);
  EXPECT_EQ(free.ax, 0);
  EXPECT_EQ(free.dx, 0);
  EXPECT_EQ(free.bl(), 0xA0) << "all of it allocated";
  Registers more = pc.Control(XmsFunction::Allocate, 1);
  EXPECT_EQ(more.ax, drivers::XmsFailure);
  EXPECT_EQ(more.bl(), 0xA0);
  ASSERT_EQ(pc.Control(XmsFunction::Free, all).ax, drivers::XmsSuccess);
  EXPECT_EQ(pc.Control(XmsFunction::QueryFree).ax, 64);

  for (uint16_t i = 0; i < drivers::XmsHandles; ++i) pc.Allocate(1);
  Registers none = pc.Control(XmsFunction::Allocate, 0);
  EXPECT_EQ(none.ax, drivers::XmsFailure);
  EXPECT_EQ(none.bl(), 0xA1) << "memory is left, handles are not";
}

// Bytes go from conventional memory into a block, from block to block and back out, at odd
// offsets too; only the bytes named move.
TEST(XmsDriver, MovesBetweenConventionalAndExtendedMemory) {
  XmsPc pc;
  uint16_t a = pc.Allocate(8);
  uint16_t b = pc.Allocate(8);
  constexpr uint32_t N = 5000;
  const FarPtr from{0x2000, 0x0000}, to{0x3000, 0x0007};
  pc.Fill(from, N, 0x11);
  pc.m.memory().Fill(to.Linear() - 1, N + 2, 0xEE);

  EXPECT_EQ(pc.Move({N, 0, Conventional(from), a, 1}), 0) << "into block a at offset 1";
  EXPECT_EQ(pc.Move({N, a, 1, b, 3}), 0) << "from a to b";
  EXPECT_EQ(pc.Move({N, b, 3, 0, Conventional(to)}), 0) << "back out";
  EXPECT_TRUE(pc.Holds(to, N, 0x11));
  EXPECT_EQ(pc.m.memory().Byte(FarPtr::FromLinear(to.Linear() - 1)), 0xEE) << "nothing before";
  EXPECT_EQ(pc.m.memory().Byte(FarPtr::FromLinear(to.Linear() + N)), 0xEE) << "nothing after";

  // Block a still holds its copy, and the move left b's neighbour untouched.
  pc.m.memory().Fill(to.Linear(), N, 0);
  EXPECT_EQ(pc.Move({N, a, 1, 0, Conventional(to)}), 0);
  EXPECT_TRUE(pc.Holds(to, N, 0x11));

  // A whole block, to its last byte; and conventional memory to conventional memory.
  pc.Fill(from, 8 * 1024, 0x22);
  EXPECT_EQ(pc.Move({8 * 1024, 0, Conventional(from), b, 0}), 0);
  EXPECT_EQ(pc.Move({8 * 1024, b, 0, 0, Conventional({0x4000, 0})}), 0);
  EXPECT_TRUE(pc.Holds({0x4000, 0}, 8 * 1024, 0x22));
  EXPECT_EQ(pc.Move({100, 0, Conventional({0x4000, 0}), 0, Conventional({0x5000, 1})}), 0);
  EXPECT_TRUE(pc.Holds({0x5000, 1}, 100, 0x22));
  EXPECT_EQ(pc.Move({0, a, 0, 0, Conventional(to)}), 0) << "nothing to move is no error";
}

// A resident program's store: one block with two image places, the second one byte past the
// first image. Every exchange is two moves: the memory's bytes into the free place, the stored
// copy out of the other, so the two places take turns.
TEST(XmsDriver, TwoPlacesOfOneBlockTakeTurns) {
  XmsPc pc;
  constexpr uint32_t Size = 3000;  // even, as the image's size is
  const FarPtr area{0x2000, 0x0000};
  uint16_t h = pc.Allocate(uint16_t((2 * Size + 1023) / 1024));
  pc.Fill(area, Size, 0x40);  // the image
  ASSERT_EQ(pc.Move({Size, 0, Conventional(area), h, 0}), 0);
  bool secondHalf = false;  // where the stored copy is
  auto exchange = [&] {
    uint32_t stored = secondHalf ? Size + 1 : 0, free = secondHalf ? 0 : Size + 1;
    ASSERT_EQ(pc.Move({Size, 0, Conventional(area), h, free}), 0);
    ASSERT_EQ(pc.Move({Size, h, stored, 0, Conventional(area)}), 0);
    secondHalf = !secondHalf;
  };
  for (int popUp = 0; popUp < 5; ++popUp) {
    uint8_t program = uint8_t(0x90 + popUp * 0x10);
    pc.Fill(area, Size, program);  // what the interrupted program put there
    exchange();
    EXPECT_TRUE(pc.Holds(area, Size, 0x40)) << "pop-up " << popUp << ": the image is back";
    exchange();
    EXPECT_TRUE(pc.Holds(area, Size, program)) << "pop-up " << popUp << ": the program's bytes are back";
  }
}

TEST(XmsDriver, MovesRefused) {
  struct Case {
    const char* intent;
    XmsMoveRecord move;
    XmsError error;
  };
  // Block 1 has 4 KB, block 2 has 2 KB.
  const uint32_t top = Conventional({0xF000, 0xFFF0});
  // clang-format off
  const Case cases[] = {
      {"an odd length", {3, 0, Conventional({0x2000, 0}), 1, 0}, XmsError::InvalidLength},
      {"an odd length, whatever else is wrong", {1, 9, 0, 9, 0}, XmsError::InvalidLength},
      {"a source handle that is not there", {2, 9, 0, 1, 0}, XmsError::InvalidSourceHandle},
      {"a freed source handle", {2, 3, 0, 1, 0}, XmsError::InvalidSourceHandle},
      {"a source offset past the block", {2, 2, 2049, 1, 0}, XmsError::InvalidSourceOffset},
      {"a source in the high memory area, above 1 MiB", {2, 0, Conventional({0xFFFF, 0x0010}), 1, 0},
       XmsError::InvalidSourceOffset},
      {"a destination handle that is not there", {2, 1, 0, 7, 0}, XmsError::InvalidDestinationHandle},
      {"a destination offset past the block", {2, 1, 0, 1, 4097}, XmsError::InvalidDestinationOffset},
      {"a destination in the high memory area", {2, 1, 0, 0, Conventional({0xFFFF, 0xFFF0})},
       XmsError::InvalidDestinationOffset},
      {"a source range past the block's end", {2050, 2, 0, 1, 0}, XmsError::InvalidLength},
      {"a destination range one byte past the end", {2048, 1, 0, 2, 1}, XmsError::InvalidLength},
      {"a conventional range past 1 MiB", {32, 0, top, 1, 0}, XmsError::InvalidLength},
      {"a block onto itself, backwards and overlapping", {100, 1, 50, 1, 0}, XmsError::InvalidOverlap},
      {"conventional memory onto itself, backwards and overlapping",
       {100, 0, Conventional({0x2000, 0x10}), 0, Conventional({0x2000, 0})}, XmsError::InvalidOverlap},
      {"the same bytes written by another segment:offset",
       {100, 0, Conventional({0x2001, 0x0}), 0, Conventional({0x2000, 0x8})}, XmsError::InvalidOverlap},
  };
  // clang-format on
  for (const Case& c : cases) {
    XmsPc pc;
    pc.Allocate(4);
    pc.Allocate(2);
    uint16_t gone = pc.Allocate(1);
    ASSERT_EQ(pc.Control(XmsFunction::Free, gone).ax, drivers::XmsSuccess);
    pc.Fill({0x2000, 0}, 0x200, 0x31);
    ASSERT_EQ(pc.Move({4096, 0, Conventional({0x6000, 0}), 1, 0}), 0);  // block 1: zeros
    EXPECT_EQ(pc.Move(c.move), uint8_t(c.error)) << c.intent;
    EXPECT_TRUE(pc.Holds({0x2000, 0}, 0x200, 0x31)) << c.intent << ": nothing moved";
    ASSERT_EQ(pc.Move({4096, 1, 0, 0, Conventional({0x6000, 0})}), 0);
    for (uint32_t i = 0; i < 4096; ++i) {
      ASSERT_EQ(pc.m.memory().Byte(FarPtr(0x6000, uint16_t(i))), 0)
          << c.intent << ": block 1 moved, byte " << i;
    }
  }
}

// Overlapping moves whose source starts below the destination copy as if through a buffer.
TEST(XmsDriver, ForwardOverlapCopiesAsThroughABuffer) {
  XmsPc pc;
  uint16_t h = pc.Allocate(1);
  const FarPtr area{0x2000, 0};
  pc.Fill(area, 200, 0x01);
  ASSERT_EQ(pc.Move({200, 0, Conventional(area), h, 0}), 0);
  ASSERT_EQ(pc.Move({200, h, 0, h, 51}), 0) << "within one block";
  ASSERT_EQ(pc.Move({200, h, 51, 0, Conventional({0x3000, 0})}), 0);
  EXPECT_TRUE(pc.Holds({0x3000, 0}, 200, 0x01));

  ASSERT_EQ(pc.Move({200, 0, Conventional(area), 0, Conventional({0x2000, 3})}), 0)
      << "within conventional memory";
  EXPECT_TRUE(pc.Holds({0x2000, 3}, 200, 0x01));
  ASSERT_EQ(pc.Move({200, 0, Conventional(area), 0, Conventional(area)}), 0) << "onto itself";
}

// The handle table is the block in guest memory; a table that points past the driver's memory
// makes the handle invalid, never a fault of the host.
TEST(XmsDriver, StateIsTheGuestBlock) {
  XmsPc pc(64);
  uint16_t h = pc.Allocate(16);
  EXPECT_EQ(drivers::XmsState(pc.m.memory()).handles[h - 1].sizeKb, 16);
  drivers::XmsState(pc.m.memory()).handles[h - 1].startKb = 60;  // a program overwrote it
  EXPECT_EQ(pc.Move({2, 0, Conventional({0x2000, 0}), h, 0}), uint8_t(XmsError::InvalidDestinationHandle));
  Registers info = pc.Control(XmsFunction::HandleInfo, h);
  EXPECT_EQ(info.bl(), uint8_t(XmsError::InvalidHandle));
  EXPECT_EQ(pc.Control(XmsFunction::QueryFree).ax, 64) << "counted from the block";
}

}  // namespace
