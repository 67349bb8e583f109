#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/bios/bare_bios.h"
#include "platform/drivers/driver_pc.h"
#include "platform/drivers/mouse.h"
#include "support/interrupt_call.h"

namespace {

using drivers::MouseFunction;
using machine::FarPtr;
using machine::Registers;

struct MousePc : drivers_test::DriverPc {
  explicit MousePc(bool mouseDriver = true) : DriverPc(machine::Config{.mouseDriver = mouseDriver}) {}
  Registers Int33(Registers r) { return testing_support::Int(m, drivers::MouseVector, r); }
  Registers Int33(MouseFunction f) {
    Registers r;
    r.ax = uint16_t(f);
    return Int33(r);
  }
  // Function 0014h with a new handler; what comes back is the old one.
  Registers Swap(uint16_t mask, FarPtr handler) {
    Registers r;
    r.ax = uint16_t(MouseFunction::SwapHandler);
    r.cx = mask;
    r.es = handler.seg;
    r.dx = handler.off;
    return Int33(r);
  }
  const drivers::MouseBlock& State() const { return drivers::MouseState(m.memory()); }
};

bool SameRegisters(const Registers& a, const Registers& b) {
  return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.si == b.si && a.di == b.di &&
         a.bp == b.bp && a.sp == b.sp && a.ds == b.ds && a.es == b.es && a.ss == b.ss;
}

// How a resident program finds a mouse: a vector that is not null, and a reset that answers
// FFFFh.
bool MouseFound(machine::Machine& m) {
  if (m.Vector(drivers::MouseVector).IsNull()) return false;
  return m.Interrupt(drivers::MouseVector, uint16_t(MouseFunction::Reset)).ax == drivers::MousePresent;
}

TEST(MouseDriver, PresentOrAbsentBySetting) {
  MousePc without(false);
  EXPECT_TRUE(without.m.Vector(drivers::MouseVector).IsNull()) << "no driver: INT 33h is 0000:0000";
  EXPECT_FALSE(MouseFound(without.m));
  EXPECT_THROW(without.Int33(MouseFunction::Reset), machine::Fault) << "nothing answers a null vector";

  MousePc with(true);
  EXPECT_EQ(with.m.Vector(drivers::MouseVector), drivers::MouseEntry);
  EXPECT_TRUE(MouseFound(with.m));

  machine::Machine iretOnly;  // a machine booted without the drivers: the vector is the BIOS's IRET
  bios_test::PointVectorsAtIret(iretOnly);
  EXPECT_FALSE(MouseFound(iretOnly)) << "an IRET leaves AX as it was";
}

TEST(MouseDriver, ResetAnswersAndClearsTheState) {
  MousePc pc;
  pc.Int33(MouseFunction::ShowCursor);
  pc.Swap(0x001F, {0x1234, 0x5678});
  Registers before;
  before.ax = uint16_t(MouseFunction::Reset);
  before.cx = 0x1111;
  before.dx = 0x2222;
  before.es = 0x3333;
  Registers r = pc.Int33(before);
  EXPECT_EQ(r.ax, 0xFFFF) << "a driver is present";
  EXPECT_EQ(r.bx, 2) << "two buttons";
  EXPECT_EQ(r.cx, 0x1111);
  EXPECT_EQ(r.dx, 0x2222);
  EXPECT_EQ(r.es, 0x3333);
  EXPECT_EQ(pc.State().cursorLevel, -1) << "hidden";
  EXPECT_EQ(pc.State().eventMask, 0);
  EXPECT_TRUE(pc.State().eventHandler.IsNull());
}

TEST(MouseDriver, HideCounter) {
  using F = MouseFunction;
  struct Case {
    const char* intent;
    std::vector<F> calls;
    std::vector<int16_t> levels;  // after each call
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"the driver starts hidden, as after a reset", {}, {}},
      {"a show after the reset shows", {F::ShowCursor}, {0}},
      {"a show on a shown cursor stays shown, so one hide hides it",
       {F::ShowCursor, F::ShowCursor, F::HideCursor}, {0, 0, -1}},
      {"hides nest: each needs its own show",
       {F::ShowCursor, F::HideCursor, F::HideCursor, F::ShowCursor, F::ShowCursor}, {0, -1, -2, -1, 0}},
      {"a pop-up's hide and show leave a hidden cursor hidden",
       {F::HideCursor, F::ShowCursor}, {-2, -1}},
      {"a reset after hides hides once", {F::HideCursor, F::HideCursor, F::Reset}, {-2, -3, -1}},
  };
  // clang-format on
  for (const Case& c : cases) {
    MousePc pc;
    EXPECT_EQ(pc.State().cursorLevel, -1) << c.intent;
    for (size_t i = 0; i < c.calls.size(); ++i) {
      Registers before;
      before.ax = uint16_t(c.calls[i]);
      Registers after = pc.Int33(before);
      EXPECT_EQ(pc.State().cursorLevel, c.levels[i]) << c.intent << ", call " << i + 1;
      if (c.calls[i] != F::Reset) {
        EXPECT_TRUE(SameRegisters(before, after)) << c.intent << ": no register changes";
      }
    }
  }
}

TEST(MouseDriver, SwapHandlerRoundTrip) {
  MousePc pc;
  const FarPtr programHandler{0x1234, 0x5678};

  Registers r = pc.Swap(0x001F, programHandler);
  EXPECT_EQ(r.cx, 0) << "no handler before: mask 0";
  EXPECT_EQ(FarPtr(r.es, r.dx), FarPtr()) << "and 0000:0000";
  EXPECT_EQ(pc.State().eventMask, 0x001F);
  EXPECT_EQ(pc.State().eventHandler, programHandler);

  // What a pop-up does: replace the handler by none, keeping what comes back ...
  Registers kept = pc.Swap(0, {});
  EXPECT_EQ(kept.cx, 0x001F);
  EXPECT_EQ(FarPtr(kept.es, kept.dx), programHandler);
  EXPECT_EQ(pc.State().eventMask, 0);
  EXPECT_TRUE(pc.State().eventHandler.IsNull());

  // ... and put it back afterwards.
  Registers none = pc.Swap(kept.cx, {kept.es, kept.dx});
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(FarPtr(none.es, none.dx), FarPtr());
  EXPECT_EQ(pc.State().eventMask, 0x001F);
  EXPECT_EQ(pc.State().eventHandler, programHandler);
  EXPECT_EQ(none.ax, uint16_t(MouseFunction::SwapHandler)) << "AX is not an answer of 0014h";
}

TEST(MouseDriver, StateIsTheGuestBlock) {
  MousePc pc;
  auto& mem = pc.m.memory();
  const uint32_t block = FarPtr(drivers::MouseSegment, 0).Linear();

  // Bytes put in the block are what the driver answers from.
  drivers::MouseBlock& b = drivers::MouseState(mem);
  b.cursorLevel = -3;
  b.eventMask = 0x0006;
  b.eventHandler = {0x2000, 0x0010};
  pc.Int33(MouseFunction::ShowCursor);
  EXPECT_EQ(mem.Word({drivers::MouseSegment, 0x10}), uint16_t(-2));
  Registers r = pc.Swap(0, {});
  EXPECT_EQ(r.cx, 0x0006);
  EXPECT_EQ(FarPtr(r.es, r.dx), FarPtr(0x2000, 0x0010));

  // A copy of the block taken away and brought back (a swapped image) brings the state back.
  std::vector<uint8_t> saved(sizeof(drivers::MouseBlock));
  mem.Read(block, saved);
  pc.Int33(MouseFunction::Reset);
  pc.Swap(0x007F, {0x3000, 0x0020});
  mem.Write(block, saved);
  r = pc.Swap(0, {});
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(FarPtr(r.es, r.dx), FarPtr()) << "the handler the saved block held";
  EXPECT_EQ(pc.State().cursorLevel, -2);
}

TEST(MouseDriver, OtherFunctionsChangeNothing) {
  MousePc pc;
  pc.Swap(0x0003, {0x1234, 0x0010});
  for (uint16_t ax : {0x0003, 0x000C, 0x0021, 0xFFFF}) {
    Registers before;
    before.ax = ax;
    before.bx = 0x0101;
    before.cx = 0x0202;
    before.dx = 0x0303;
    before.es = 0x0404;
    Registers after = pc.Int33(before);
    EXPECT_TRUE(SameRegisters(before, after)) << std::hex << ax;
    EXPECT_EQ(pc.State().cursorLevel, -1) << std::hex << ax;
    EXPECT_EQ(pc.State().eventMask, 0x0003) << std::hex << ax;
    EXPECT_EQ(pc.State().eventHandler, FarPtr(0x1234, 0x0010)) << std::hex << ax;
  }
}

}  // namespace
