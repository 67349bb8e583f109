#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/bare_bios.h"
#include "platform/bios/bda.h"
#include "platform/bios/bios.h"

namespace {

using machine::FarPtr;
using machine::Registers;
namespace bda = bios::bda;

struct TimerPc {
  TimerPc() {
    bios_test::PointVectorsAtIret(m);
    bios::InstallTimerBios(m);
  }
  uint32_t Ticks() const { return m.memory().Dword(bda::TimerTicks); }

  machine::Machine m;
};

TEST(TimerBios, CountsEveryTickAndPassesItToInt1C) {
  TimerPc pc;
  FarPtr hook{0x5000, 0x0000};
  std::vector<uint32_t> countSeen;
  pc.m.InstallRoutine(hook, [&](Registers&) { countSeen.push_back(pc.Ticks()); });
  pc.m.SetVector(0x1C, hook);

  EXPECT_EQ(pc.Ticks(), 0u);
  pc.m.AddTicks(3);
  pc.m.Poll();
  EXPECT_EQ(pc.Ticks(), 3u);
  EXPECT_EQ(countSeen, (std::vector<uint32_t>{1, 2, 3})) << "INT 1Ch runs once a tick, after the count";
  EXPECT_EQ(pc.m.PendingTicks(), 0u) << "each tick's end of interrupt lets the next one in";
  EXPECT_FALSE(pc.m.pic().InService(0));

  pc.m.AddTicks(1);
  pc.m.Poll();
  EXPECT_EQ(pc.Ticks(), 4u);
}

TEST(TimerBios, DayEndsAt1800B0Ticks) {
  struct Case {
    const char* intent;
    uint32_t start;
    uint32_t ticks;
    uint32_t count;
    uint8_t overflow;
  };
  const std::vector<Case> cases = {
      {"an ordinary tick", 0x00000010, 1, 0x00000011, 0},
      {"the carry into the high word", 0x0000FFFF, 1, 0x00010000, 0},
      {"the last tick of the day", 0x001800AE, 1, 0x001800AF, 0},
      {"midnight", 0x001800AF, 1, 0, 1},
      {"past midnight the count goes on", 0x001800AF, 3, 2, 1},
  };
  for (const auto& c : cases) {
    TimerPc pc;
    pc.m.memory().SetDword(bda::TimerTicks, c.start);
    pc.m.AddTicks(c.ticks);
    pc.m.Poll();
    EXPECT_EQ(pc.Ticks(), c.count) << c.intent;
    EXPECT_EQ(pc.m.memory().Byte(bda::TimerOverflow), c.overflow) << c.intent;
  }
}

}  // namespace
