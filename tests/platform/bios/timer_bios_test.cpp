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

    TimerPc caughtUp;
    caughtUp.m.memory().SetDword(bda::TimerTicks, c.start);
    bios::CatchUpTicks(caughtUp.m, c.ticks);
    EXPECT_EQ(caughtUp.Ticks(), c.count) << c.intent << ", counted at once";
    EXPECT_EQ(caughtUp.m.memory().Byte(bda::TimerOverflow), c.overflow) << c.intent << ", counted at once";
  }
}

// A machine that slept through its ticks has them counted in one go when it wakes.
TEST(TimerBios, TicksSleptThroughAreCountedAtOnce) {
  struct Case {
    const char* intent;
    uint32_t start;
    uint64_t ticks;
    uint32_t count;
    uint8_t overflow;
  };
  constexpr uint32_t Day = 0x1800B0;
  const std::vector<Case> cases = {
      {"no time asleep", 0x00000100, 0, 0x00000100, 0},
      {"an hour asleep", 0x00000100, 65543, 0x00000100 + 65543, 0},
      {"asleep up to the last tick of the day", 0x00100000, Day - 1 - 0x00100000, Day - 1, 0},
      {"asleep across midnight", Day - 0x10, 0x30, 0x20, 1},
      {"asleep to midnight exactly", Day - 0x10, 0x10, 0, 1},
      {"asleep for two days and more: one midnight flag, the time of day right", 5, 2ull * Day + 3, 8, 1},
  };
  for (const auto& c : cases) {
    TimerPc pc;
    pc.m.memory().SetDword(bda::TimerTicks, c.start);
    bios::CatchUpTicks(pc.m, c.ticks);
    EXPECT_EQ(pc.Ticks(), c.count) << c.intent;
    EXPECT_EQ(pc.m.memory().Byte(bda::TimerOverflow), c.overflow) << c.intent;
    EXPECT_EQ(pc.m.TicksDelivered(), 0u) << c.intent << ": no interrupt runs";
  }
}

TEST(TimerBios, TheTimerIsUnhookedOnlyWhileBothVectorsAreTheBiossOwn) {
  struct Case {
    const char* intent;
    uint8_t hooked;  // 0: none
    bool unhooked;
  };
  const std::vector<Case> cases = {
      {"as the BIOS left them", 0, true},
      {"a hook on the timer interrupt", 0x08, false},
      {"a hook on the user tick", 0x1C, false},
  };
  for (const auto& c : cases) {
    TimerPc pc;
    bios::InstallBios(pc.m);
    if (c.hooked != 0) {
      FarPtr hook{0x5000, 0x0000};
      pc.m.InstallRoutine(hook, [](Registers&) {});
      pc.m.SetVector(c.hooked, hook);
    }
    EXPECT_EQ(bios::TimerUnhooked(pc.m), c.unhooked) << c.intent;
  }
}

// Virtual time: a delay passes its length in ticks of 1/18.2 s (54.925 ms each), each tick an
// interrupt at a poll point of the delay, so the BIOS's count moves on by the delay.
TEST(TimerBios, ADelayAdvancesTheTickCountByItsLength) {
  struct Case {
    const char* intent;
    std::vector<uint32_t> delays;  // milliseconds, one after the other
    uint32_t ticks;
  };
  const std::vector<Case> cases = {
      {"no time", {0}, 0},
      {"less than a tick", {54}, 0},
      {"just over a tick", {55}, 1},
      {"a second is 18.2 ticks", {1000}, 18},
      {"what is left of a tick counts towards the next delay", std::vector<uint32_t>(10, 100), 18},
      {"short delays add up", std::vector<uint32_t>(20, 11), 4},
      {"five seconds", {5000}, 91},
      {"an hour", {3600 * 1000}, 65543},
  };
  for (const auto& c : cases) {
    TimerPc pc;
    for (uint32_t ms : c.delays) pc.m.Delay(ms);
    EXPECT_EQ(pc.Ticks(), c.ticks) << c.intent;
    EXPECT_EQ(pc.m.PendingTicks(), 0u) << c.intent;
  }
}

TEST(TimerBios, EachTickOfADelayArrivesAtAPollPointOfItsOwn) {
  TimerPc pc;
  FarPtr hook{0x5000, 0x0000};
  std::vector<uint32_t> countSeen;
  pc.m.InstallRoutine(hook, [&](Registers&) { countSeen.push_back(pc.Ticks()); });
  pc.m.SetVector(0x1C, hook);
  struct CountingHost : machine::HostLink {
    void Await(machine::Machine&, machine::WaitKind) override {}
    void Poll(machine::Machine& m) override { pendingAtPoll.push_back(m.PendingTicks()); }
    std::vector<uint32_t> pendingAtPoll;
  } host;
  pc.m.SetHost(&host);
  pc.m.Delay(170);  // 3.1 ticks
  EXPECT_EQ(host.pendingAtPoll, (std::vector<uint32_t>{1, 1, 1})) << "one new tick at each poll point";
  EXPECT_EQ(countSeen, (std::vector<uint32_t>{1, 2, 3}));
  pc.m.SetHost(nullptr);
}

TEST(TimerBios, ADelayWithInterruptsDisabledLeavesItsTicksPending) {
  TimerPc pc;
  pc.m.Cli();
  pc.m.Delay(1000);
  EXPECT_EQ(pc.Ticks(), 0u) << "no timer interrupt while IF is clear";
  EXPECT_EQ(pc.m.PendingTicks(), 18u) << "but the time has passed";
  pc.m.Sti();
  pc.m.Poll();
  EXPECT_EQ(pc.Ticks(), 18u);
}

}  // namespace
