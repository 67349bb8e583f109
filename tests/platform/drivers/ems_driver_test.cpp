// The expanded memory manager: INT 67h calls and their answers, the device a resident program's
// EMS test opens, and the frame that copies pages in and out.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/drivers/driver_pc.h"
#include "platform/drivers/ems.h"
#include "support/interrupt_call.h"

namespace {

using drivers::EmsFunction;
using drivers::EmsStatus;
using machine::FarPtr;
using machine::Registers;

constexpr uint8_t Ok = uint8_t(EmsStatus::Ok);

struct EmsPc : drivers_test::DriverPc {
  explicit EmsPc(uint16_t kb = 256) : DriverPc(machine::Config{.emsKb = kb}) {}

  Registers Int67(uint8_t ah, uint8_t al = 0, uint16_t bx = 0, uint16_t dx = 0) {
    return testing_support::Int(m, drivers::EmsVector, {.ax = uint16_t(ah << 8 | al), .bx = bx, .dx = dx});
  }
  Registers Int67(EmsFunction f, uint8_t al = 0, uint16_t bx = 0, uint16_t dx = 0) {
    return Int67(uint8_t(f), al, bx, dx);
  }
  uint16_t Allocate(uint16_t pages) {
    Registers r = Int67(EmsFunction::AllocatePages, 0, pages);
    EXPECT_EQ(r.ah(), Ok) << "allocating " << pages << " pages";
    return r.dx;
  }
  uint8_t Map(uint8_t physical, uint16_t handle, uint16_t logical) {
    return Int67(EmsFunction::MapPage, physical, logical, handle).ah();
  }
  uint8_t Call(EmsFunction f, uint16_t handle) { return Int67(f, 0, 0, handle).ah(); }
  uint16_t FreePages() { return Int67(EmsFunction::GetPageCounts).bx; }

  // A physical page of the frame written with a pattern: byte i is seed + i, cut to a byte.
  void Write(uint8_t physical, uint8_t seed) {
    uint8_t* frame = m.memory().Data(drivers::EmsFramePage(physical).Linear(), drivers::EmsPageBytes);
    for (uint32_t i = 0; i < drivers::EmsPageBytes; ++i) frame[i] = uint8_t(seed + i);
  }
  bool Holds(uint8_t physical, uint8_t seed) const {
    const uint8_t* frame = m.memory().Data(drivers::EmsFramePage(physical).Linear(), drivers::EmsPageBytes);
    for (uint32_t i = 0; i < drivers::EmsPageBytes; ++i) {
      if (frame[i] != uint8_t(seed + i)) return false;
    }
    return true;
  }
  const drivers::EmsBlock& State() const { return drivers::EmsState(m.memory()); }
};

// The EMS test a resident program makes before it trusts INT 67h: a vector whose handler is not
// a bare IRET, and the device EMMXXXX0 that opens, is a device, is ready and is not remote.
bool EmsTestPasses(drivers_test::DriverPc& pc) {
  machine::Machine& m = pc.m;
  FarPtr vector = m.Vector(drivers::EmsVector);
  if (vector.IsNull() || m.memory().Byte(vector) == machine::IretOpcode) return false;
  const FarPtr name{0x2000, 0};
  for (size_t i = 0; i <= std::strlen(drivers::EmsDeviceName); ++i) {
    m.memory().SetByte(name + uint32_t(i), uint8_t(drivers::EmsDeviceName[i]));
  }
  Registers open;
  open.ax = 0x3D02;
  open.ds = name.seg;
  open.dx = name.off;
  m.Interrupt(0x21, open);
  if (open.Carry()) return false;
  auto ioctl = [&](uint8_t fn) {
    return testing_support::Int(m, 0x21, {.ax = uint16_t(0x4400 | fn), .bx = open.ax});
  };
  Registers info = ioctl(0x00), output = ioctl(0x07), remote = ioctl(0x0A);
  bool passes = !info.Carry() && (info.dx & 0x80) && !output.Carry() && output.al() != 0 &&
                !(!remote.Carry() && (remote.dx & 0x8000));
  Registers close;
  close.ah(0x3E);
  close.bx = open.ax;
  m.Interrupt(0x21, close);
  EXPECT_FALSE(close.Carry());
  return passes;
}

TEST(EmsDriver, PresentOrAbsentBySetting) {
  EmsPc without(0);
  EXPECT_EQ(without.m.memory().Byte(without.m.Vector(drivers::EmsVector)), machine::IretOpcode)
      << "no manager: INT 67h is the BIOS's bare IRET";
  EXPECT_FALSE(drivers::EmsLoaded(without.m.memory()));
  EXPECT_FALSE(EmsTestPasses(without)) << "and there is no EMMXXXX0 to open";

  EmsPc with(256);
  EXPECT_EQ(with.m.Vector(drivers::EmsVector), drivers::EmsEntry);
  EXPECT_TRUE(EmsTestPasses(with));
  std::string name(
      reinterpret_cast<const char*>(with.m.memory().Data(FarPtr(drivers::EmsSegment, 0x0A).Linear(), 8)), 8);
  EXPECT_EQ(name, "EMMXXXX0") << "the name at offset 0Ah of the INT 67h handler's segment";

  drivers::InstallEmsDriver(with.m, *with.dos);
  EXPECT_EQ(with.Int67(EmsFunction::GetPageCounts).dx, 16) << "a second load changes nothing";
}

TEST(EmsDriver, SizeInWholePages) {
  struct Case {
    const char* intent;
    uint16_t kb;
    uint16_t pages;
  };
  const Case cases[] = {
      {"one page", 16, 1},
      {"the frame's worth", 64, 4},
      {"a size that is no whole number of pages is cut to whole pages", 100, 6},
      {"the most EMS 4.0 addresses", 32768, 2048},
      {"more than that is cut to it", 65535, 2048},
  };
  for (const Case& c : cases) {
    EmsPc pc(c.kb);
    Registers r = pc.Int67(EmsFunction::GetPageCounts);
    EXPECT_EQ(r.ah(), Ok) << c.intent;
    EXPECT_EQ(r.bx, c.pages) << c.intent << ": all free";
    EXPECT_EQ(r.dx, c.pages) << c.intent;
  }
  EmsPc tooSmall(15);
  EXPECT_FALSE(drivers::EmsLoaded(tooSmall.m.memory())) << "less than a page is no expanded memory";
}

// One call after another on one manager with 4 pages, each with what it answers. Registers a
// function does not answer in keep their values; on an error only AH changes.
TEST(EmsDriver, CallsAndAnswers) {
  struct Call {
    const char* intent;
    uint8_t ah;
    uint8_t al;
    uint16_t bx;
    uint16_t dx;
    uint8_t status;
    std::optional<uint8_t> al2 = {};   // AL after the call, when it answers in AL
    std::optional<uint16_t> bx2 = {};  // BX after the call
    std::optional<uint16_t> dx2 = {};  // DX after the call
  };
  // clang-format off
  const Call calls[] = {
      {"status", 0x40, 0x11, 0x2222, 0x3333, 0x00},
      {"the page frame", 0x41, 0, 0, 0, 0x00, {}, 0xE000},
      {"the version, 4.0", 0x46, 0, 0, 0, 0x00, 0x40},
      {"all 4 pages free", 0x42, 0, 0, 0, 0x00, {}, 4, 4},
      {"no handle of zero pages", 0x43, 0, 0, 0x5555, 0x89},
      {"more pages than there are", 0x43, 0, 5, 0x5555, 0x87},
      {"3 pages: handle 1", 0x43, 0, 3, 0, 0x00, {}, {}, 1},
      {"1 page left", 0x42, 0, 0, 0, 0x00, {}, 1, 4},
      {"more pages than are free", 0x43, 0, 2, 0x5555, 0x88},
      {"the last page: handle 2", 0x43, 0, 1, 0, 0x00, {}, {}, 2},
      {"none left", 0x42, 0, 0, 0, 0x00, {}, 0, 4},
      {"map handle 1's page 2 into physical page 3", 0x44, 3, 2, 1, 0x00},
      {"handle 1 has no page 3", 0x44, 0, 3, 1, 0x8A},
      {"there is no physical page 4", 0x44, 4, 0, 1, 0x8B},
      {"no handle 9", 0x44, 0, 0, 9, 0x83},
      {"no handle past the table", 0x44, 0, 0, 0x4000, 0x83},
      {"the operating system's handle has no pages", 0x44, 0, 0, 0, 0x8A},
      {"unmapping a physical page", 0x44, 3, 0xFFFF, 1, 0x00},
      {"unmapping with a bad handle", 0x44, 3, 0xFFFF, 9, 0x83},
      {"save handle 1's map", 0x47, 0, 0, 1, 0x00},
      {"a second save before the restore", 0x47, 0, 0, 1, 0x8D},
      {"a handle with a saved map cannot go", 0x45, 0, 0, 1, 0x86},
      {"save with a bad handle", 0x47, 0, 0, 9, 0x83},
      {"restore it", 0x48, 0, 0, 1, 0x00},
      {"the restore used it up", 0x48, 0, 0, 1, 0x8E},
      {"restore with a bad handle", 0x48, 0, 0, 9, 0x83},
      {"release handle 1", 0x45, 0, 0, 1, 0x00},
      {"its pages are free again", 0x42, 0, 0, 0, 0x00, {}, 3, 4},
      {"it is gone", 0x45, 0, 0, 1, 0x83},
      {"and cannot be mapped", 0x44, 0, 0, 1, 0x83},
      {"releasing the operating system's handle", 0x45, 0, 0, 0, 0x00},
      {"leaves it there", 0x47, 0, 0, 0, 0x00},
      {"restored", 0x48, 0, 0, 0, 0x00},
      {"the next handle takes the first free number", 0x43, 0, 2, 0, 0x00, {}, {}, 1},
      {"functions 49h and on are not offered", 0x49, 0, 0, 0, 0x84},
      {"nor 4Bh", 0x4B, 0, 0, 0, 0x84},
      {"nor anything below 40h", 0x3F, 0, 0, 0, 0x84},
  };
  // clang-format on
  EmsPc pc(64);
  for (const Call& c : calls) {
    Registers before;
    before.ah(c.ah);
    before.al(c.al);
    before.bx = c.bx;
    before.cx = 0x4444;
    before.dx = c.dx;
    before.si = 0x6666;
    before.di = 0x7777;
    before.ds = 0x8888;
    before.es = 0x9999;
    Registers r = before;
    pc.m.Interrupt(drivers::EmsVector, r);
    EXPECT_EQ(r.ah(), c.status) << c.intent;
    EXPECT_EQ(r.al(), c.al2.value_or(c.al)) << c.intent;
    EXPECT_EQ(r.bx, c.bx2.value_or(c.bx)) << c.intent;
    EXPECT_EQ(r.dx, c.dx2.value_or(c.dx)) << c.intent;
    EXPECT_TRUE(r.cx == before.cx && r.si == before.si && r.di == before.di && r.ds == before.ds &&
                r.es == before.es)
        << c.intent << ": other registers change";
  }
}

TEST(EmsDriver, HandlesRunOut) {
  EmsPc pc(1024);  // 64 pages, one for each handle the table has
  std::vector<uint16_t> handles;
  for (uint16_t i = 1; i < drivers::EmsHandles; ++i) handles.push_back(pc.Allocate(1));
  EXPECT_EQ(handles.front(), 1);
  EXPECT_EQ(handles.back(), drivers::EmsHandles - 1);
  EXPECT_EQ(pc.FreePages(), 1);
  EXPECT_EQ(pc.Int67(EmsFunction::AllocatePages, 0, 1).ah(), uint8_t(EmsStatus::NoMoreHandles))
      << "a page is free, but no handle";
  EXPECT_EQ(pc.Call(EmsFunction::ReleaseHandle, 30), Ok);
  EXPECT_EQ(pc.Allocate(2), 30) << "the freed number comes back";
}

// A program writes the frame, maps another page there and maps back: its bytes are there again,
// because mapping copies the frame out to the page that was in it.
TEST(EmsDriver, MappingRoundTrip) {
  EmsPc pc;
  uint16_t a = pc.Allocate(3);
  uint16_t b = pc.Allocate(1);

  ASSERT_EQ(pc.Map(0, a, 0), Ok);
  pc.Write(0, 0x10);
  ASSERT_EQ(pc.Map(0, a, 1), Ok);
  EXPECT_FALSE(pc.Holds(0, 0x10)) << "another page is in the frame";
  pc.Write(0, 0x20);
  ASSERT_EQ(pc.Map(0, a, 0), Ok);
  EXPECT_TRUE(pc.Holds(0, 0x10)) << "page 0 came back";
  ASSERT_EQ(pc.Map(0, a, 1), Ok);
  EXPECT_TRUE(pc.Holds(0, 0x20)) << "and page 1";

  // The four physical pages are independent, and a page shows in any of them.
  ASSERT_EQ(pc.Map(1, b, 0), Ok);
  pc.Write(1, 0x30);
  ASSERT_EQ(pc.Map(2, a, 0), Ok);
  EXPECT_TRUE(pc.Holds(2, 0x10));
  EXPECT_TRUE(pc.Holds(1, 0x30));
  EXPECT_TRUE(pc.Holds(0, 0x20));

  // A page is in one physical page at a time: mapping it elsewhere moves it, bytes written there
  // included, and the physical page it left writes nothing over it.
  pc.Write(2, 0x40);
  ASSERT_EQ(pc.Map(3, a, 0), Ok);
  EXPECT_TRUE(pc.Holds(3, 0x40));
  pc.Write(2, 0x50);  // physical page 2 holds no page now
  ASSERT_EQ(pc.Map(2, b, 0), Ok);
  EXPECT_TRUE(pc.Holds(2, 0x30)) << "b's page moved from physical page 1";
  ASSERT_EQ(pc.Map(0, a, 0), Ok);
  EXPECT_TRUE(pc.Holds(0, 0x40)) << "page 0 as last written, not the unmapped bytes";

  // Unmapping writes the page back; what is written into an unmapped physical page belongs to
  // no page.
  pc.Write(0, 0x60);
  ASSERT_EQ(pc.Map(0, a, drivers::EmsUnmap), Ok);
  EXPECT_EQ(pc.State().frame[0].handle, drivers::EmsNoHandle);
  pc.Write(0, 0x70);
  ASSERT_EQ(pc.Map(1, a, 0), Ok);
  EXPECT_TRUE(pc.Holds(1, 0x60));

  // Mapping the page that is already there keeps what was written since.
  pc.Write(1, 0x80);
  ASSERT_EQ(pc.Map(1, a, 0), Ok);
  EXPECT_TRUE(pc.Holds(1, 0x80));
}

// A released handle's pages leave the frame unwritten: the next handle, which gets the same
// number and the same pages, must not find the frame's stale bytes in its own page.
TEST(EmsDriver, ReleaseUnmapsWithoutWritingBack) {
  EmsPc pc(64);
  uint16_t a = pc.Allocate(1);
  ASSERT_EQ(pc.Map(0, a, 0), Ok);
  pc.Write(0, 0x11);
  ASSERT_EQ(pc.Map(1, a, 0), Ok);  // page 0 holds 11h now
  pc.Write(1, 0x22);               // not written back yet
  ASSERT_EQ(pc.Call(EmsFunction::ReleaseHandle, a), Ok);
  EXPECT_EQ(pc.State().frame[1].handle, drivers::EmsNoHandle);

  uint16_t c = pc.Allocate(1);
  ASSERT_EQ(c, a) << "the same number";
  ASSERT_EQ(pc.Map(2, c, 0), Ok);
  EXPECT_TRUE(pc.Holds(2, 0x11)) << "the page as its last owner left it, not the frame's bytes";
  pc.Write(2, 0x33);
  uint16_t d = pc.Allocate(1);
  ASSERT_EQ(pc.Map(1, d, 0), Ok) << "physical page 1 writes nothing back";
  ASSERT_EQ(pc.Map(3, c, 0), Ok);
  EXPECT_TRUE(pc.Holds(3, 0x33));
}

// What a resident program does around its own use of the frame: save the map under its handle,
// map its pages into physical page 0 one after another, and restore. The interrupted program
// finds its pages where they were, with the bytes it had written into the frame and not yet
// mapped away.
TEST(EmsDriver, SaveAndRestoreAroundAnExchange) {
  EmsPc pc;
  uint16_t program = pc.Allocate(2);
  ASSERT_EQ(pc.Map(0, program, 1), Ok);
  ASSERT_EQ(pc.Map(2, program, 0), Ok);
  pc.Write(0, 0xA0);
  pc.Write(2, 0xB0);

  uint16_t resident = pc.Allocate(3);
  ASSERT_EQ(pc.Call(EmsFunction::SavePageMap, resident), Ok);
  for (uint16_t page = 0; page < 3; ++page) {
    ASSERT_EQ(pc.Map(0, resident, page), Ok);
    pc.Write(0, uint8_t(0x01 + page));
  }
  ASSERT_EQ(pc.Map(2, resident, 0), Ok) << "a second physical page too";
  ASSERT_EQ(pc.Call(EmsFunction::RestorePageMap, resident), Ok);

  EXPECT_EQ(pc.State().frame[0], (drivers::EmsMapping{program, 1}));
  EXPECT_EQ(pc.State().frame[1].handle, drivers::EmsNoHandle);
  EXPECT_EQ(pc.State().frame[2], (drivers::EmsMapping{program, 0}));
  EXPECT_TRUE(pc.Holds(0, 0xA0));
  EXPECT_TRUE(pc.Holds(2, 0xB0));

  // The resident program's pages kept what it wrote.
  ASSERT_EQ(pc.Call(EmsFunction::SavePageMap, resident), Ok);
  for (uint16_t page = 0; page < 3; ++page) {
    ASSERT_EQ(pc.Map(0, resident, page), Ok);
    EXPECT_TRUE(pc.Holds(0, uint8_t(0x01 + page))) << "page " << page;
  }
  ASSERT_EQ(pc.Call(EmsFunction::RestorePageMap, resident), Ok);
  EXPECT_TRUE(pc.Holds(0, 0xA0));
}

TEST(EmsDriver, RestoringAMapWhosePageHasGoneLeavesThatPageUnmapped) {
  EmsPc pc;
  uint16_t keeper = pc.Allocate(1);
  uint16_t other = pc.Allocate(1);
  uint16_t fresh = pc.Allocate(2);
  ASSERT_EQ(pc.Map(0, other, 0), Ok);
  ASSERT_EQ(pc.Map(1, keeper, 0), Ok);
  ASSERT_EQ(pc.Call(EmsFunction::SavePageMap, keeper), Ok);
  ASSERT_EQ(pc.Call(EmsFunction::ReleaseHandle, other), Ok);
  ASSERT_EQ(pc.Map(0, fresh, 1), Ok);
  ASSERT_EQ(pc.Call(EmsFunction::RestorePageMap, keeper), Ok);
  EXPECT_EQ(pc.State().frame[0].handle, drivers::EmsNoHandle) << "the saved handle is gone";
  EXPECT_EQ(pc.State().frame[1], (drivers::EmsMapping{keeper, 0}));
}

// The state is the block in guest memory: the manager answers from what it holds, and a block
// that makes no sense gets 80h, never a fault of the host.
TEST(EmsDriver, StateIsTheGuestBlock) {
  EmsPc pc;
  uint16_t a = pc.Allocate(2);
  ASSERT_EQ(pc.Map(3, a, 1), Ok);
  EXPECT_EQ(pc.State().frame[3], (drivers::EmsMapping{a, 1}));
  EXPECT_EQ(pc.State().handles[a].pages, 2);
  EXPECT_EQ(pc.FreePages(), 14);

  drivers::EmsBlock& b = drivers::EmsState(pc.m.memory());
  for (drivers::EmsPageOwner& owner : b.owners) {
    if (owner.handle == a) owner = {drivers::EmsFreePage, 0};  // a program overwrote the table
  }
  EXPECT_EQ(pc.FreePages(), 16) << "counted from the block";
  EXPECT_EQ(pc.Map(0, a, 0), uint8_t(EmsStatus::InternalError)) << "the handle's page is nowhere";
  EXPECT_EQ(pc.Map(3, a, drivers::EmsUnmap), uint8_t(EmsStatus::InternalError))
      << "the page mapped at 3 is nowhere to write back";
  EXPECT_EQ(pc.State().frame[3].handle, drivers::EmsNoHandle) << "and the mapping is dropped";
  EXPECT_EQ(pc.Map(3, a, drivers::EmsUnmap), Ok);

  b.handles[5] = {.inUse = 1, .mapSaved = 0, .pages = 0xFFFF, .savedMap = {}};
  EXPECT_EQ(pc.Map(0, 5, 40000), uint8_t(EmsStatus::InternalError))
      << "a handle promising pages that do not exist";
}

}  // namespace
