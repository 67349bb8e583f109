#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using machine::FarPtr;
using machine::Machine;
using machine::Registers;

constexpr FarPtr HandlerA{0x5000, 0x0000};
constexpr FarPtr HandlerB{0x5000, 0x0100};
constexpr uint8_t TimerVector = 0x08;
constexpr uint8_t KeyboardVector = 0x09;
constexpr uint8_t Eoi = 0x20;

// --- Dispatch through the vectors.

TEST(MachineCore, InterruptGoesThroughTheLiveVectorAndHooksChain) {
  Machine m;
  std::vector<std::string> calls;
  m.InstallRoutine(HandlerA, [&](Registers& r) {
    calls.push_back("service");
    r.bx = uint16_t(r.ax + 1);
  });
  m.SetVector(0x60, HandlerA);

  // A hook installed later: it changes the vector, sees the call first and chains to the old one.
  FarPtr old = m.Vector(0x60);
  m.InstallRoutine(HandlerB, [&, old](Registers& r) {
    calls.push_back("hook");
    m.CallHandler(old, r);
    calls.push_back("hook after");
  });
  m.SetVector(0x60, HandlerB);

  Registers r;
  r.ax = 41;
  m.Interrupt(0x60, r);
  EXPECT_EQ(calls, (std::vector<std::string>{"hook", "service", "hook after"}));
  EXPECT_EQ(r.bx, 42) << "registers flow through the chain";

  m.SetVector(0x60, HandlerA);  // the hook unhooked: the vector is all that counts
  calls.clear();
  m.Interrupt(0x60, r);
  EXPECT_EQ(calls, std::vector<std::string>{"service"});
}

TEST(MachineCore, WhatAVectorTargetDoes) {
  enum class Outcome { RunsRoutine, Returns, Faults };
  struct Write {
    uint16_t offset;
    uint8_t byte;
  };
  struct Case {
    const char* intent;
    bool installed;              // a routine's stub was written at the target first
    std::vector<Write> written;  // then these bytes
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"a routine's stub runs it", true, {}, Outcome::RunsRoutine},
      {"an IRET byte returns at once", false, {{0, machine::IretOpcode}}, Outcome::Returns},
      {"a RETF byte returns at once", false, {{0, machine::RetfOpcode}}, Outcome::Returns},
      {"memory with no routine is a fault", false, {}, Outcome::Faults},
      {"a NOP is no routine either", false, {{0, 0x90}}, Outcome::Faults},
      {"a stub overwritten by an IRET returns", true, {{0, machine::IretOpcode}}, Outcome::Returns},
      {"a stub whose escape is broken is a fault", true, {{1, 0x00}}, Outcome::Faults},
      {"the escape with a number no routine has is a fault",
       false,
       {{0, 0x0F}, {1, 0xFF}, {2, 0x02}},
       Outcome::Faults},
      {"the escape with number 0 is a fault", false, {{0, 0x0F}, {1, 0xFF}}, Outcome::Faults},
      {"a stub whose number was changed is a fault", true, {{5, 0x01}}, Outcome::Faults},
  };
  for (const auto& c : cases) {
    Machine m;
    int runs = 0;
    if (c.installed) m.InstallRoutine(HandlerA, [&](Registers&) { ++runs; });
    for (const Write& w : c.written) m.memory().SetByte(HandlerA + w.offset, w.byte);
    EXPECT_EQ(m.HasRoutine(HandlerA), c.outcome == Outcome::RunsRoutine) << c.intent;
    m.SetVector(0x61, HandlerA);
    Registers r;
    r.ax = 0x1234;
    if (c.outcome == Outcome::Faults) {
      EXPECT_THROW(m.Interrupt(0x61, r), machine::Fault) << c.intent;
      continue;
    }
    EXPECT_NO_THROW(m.Interrupt(0x61, r)) << c.intent;
    EXPECT_EQ(runs, c.outcome == Outcome::RunsRoutine ? 1 : 0) << c.intent;
    EXPECT_EQ(r.ax, 0x1234) << c.intent;
  }
}

// A stub is the routine's code: the routine goes with its bytes and comes back with them, and
// each install is a routine of its own.
TEST(MachineCore, CodeIsWhereItsBytesAre) {
  Machine m;
  std::vector<std::string> ran;
  auto& mem = m.memory();
  const uint32_t at = HandlerA.Linear();
  auto call = [&](FarPtr target) {
    Registers r;
    m.Call(target, r);
  };
  auto stubBytes = [&] {
    std::vector<uint8_t> bytes(machine::RoutineStubBytes);
    mem.Read(at, bytes);
    return bytes;
  };

  m.InstallRoutine(HandlerA, [&](Registers&) { ran.push_back("first"); });
  std::vector<uint8_t> first = stubBytes();
  EXPECT_EQ(first[0], 0x0F);
  EXPECT_EQ(first[1], 0xFF);
  call(HandlerA);

  mem.Fill(at, machine::RoutineStubBytes, 0);  // the memory used again
  EXPECT_FALSE(m.HasRoutine(HandlerA));
  EXPECT_THROW(call(HandlerA), machine::Fault) << "overwritten code is gone";

  mem.Write(at, first);  // an image brought back
  call(HandlerA);

  m.InstallRoutine(HandlerA, [&](Registers&) { ran.push_back("second"); });
  EXPECT_NE(stubBytes(), first) << "a second install has a number of its own";
  call(HandlerA);
  mem.Write(at, first);
  call(HandlerA);

  mem.Write(HandlerB.Linear(), first);
  call(HandlerB);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "first", "second", "first", "first"}));
}

// Calls and interrupts run on the caller's stack; a routine's registers are the running code's
// while it runs, and the caller's are back afterwards.
TEST(MachineCore, RoutinesRunOnTheirCallersStack) {
  Machine m;
  struct Seen {
    uint16_t ss, sp;
    bool ownRegisters;
  };
  std::vector<Seen> seen;
  m.InstallRoutine(HandlerB, [&](Registers& r) { seen.push_back({r.ss, r.sp, &m.Running() == &r}); });
  m.InstallRoutine(HandlerA, [&](Registers& r) {
    seen.push_back({r.ss, r.sp, &m.Running() == &r});
    r.ss = 0x4000;  // moves to a stack of its own
    r.sp = 0x0100;
    m.Interrupt(0x60, 0);
    Registers chained = r;
    m.CallHandler(HandlerB, chained);
  });
  m.SetVector(0x60, HandlerB);

  m.Running().ss = 0x3000;
  m.Running().sp = 0x0F00;
  Registers r;
  r.ss = 0x1111;  // not the caller's stack: the machine takes the caller's
  r.sp = 0x2222;
  m.Call(HandlerA, r);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].ss, 0x3000);
  EXPECT_EQ(seen[0].sp, 0x0F00);
  EXPECT_TRUE(seen[0].ownRegisters);
  for (int i : {1, 2}) {
    EXPECT_EQ(seen[i].ss, 0x4000) << i << ": on the stack the caller moved to";
    EXPECT_EQ(seen[i].sp, 0x0100) << i;
    EXPECT_TRUE(seen[i].ownRegisters) << i;
  }
  EXPECT_EQ(m.Running().ss, 0x3000) << "the caller's registers are the running ones again";
  EXPECT_EQ(m.Running().sp, 0x0F00);
}

TEST(MachineCore, InterruptFlagIsClearInsideAndTheCallersAfter) {
  struct Case {
    const char* intent;
    bool callerIf;
    bool handlerSti;
  };
  const std::vector<Case> cases = {
      {"enabled caller", true, false},
      {"disabled caller", false, false},
      {"a handler's STI does not leak to a disabled caller", false, true},
      {"enabled caller, handler enables", true, true},
  };
  for (const auto& c : cases) {
    Machine m;
    bool inside = true;
    m.InstallRoutine(HandlerA, [&](Registers&) {
      inside = m.InterruptsEnabled();
      if (c.handlerSti) m.Sti();
    });
    m.SetVector(0x63, HandlerA);
    c.callerIf ? m.Sti() : m.Cli();
    Registers r;
    m.Interrupt(0x63, r);
    EXPECT_FALSE(inside) << c.intent;
    EXPECT_EQ(m.InterruptsEnabled(), c.callerIf) << c.intent;
  }
}

// A program exit unwinds through the interrupt handlers it was called from; each frame puts
// the caller's interrupt flag back, as IRET would on a normal return.
TEST(MachineCore, InterruptFlagRestoredWhenAHandlerUnwinds) {
  Machine m;
  m.InstallRoutine(HandlerA, [](Registers&) { throw machine::MachineStop{0}; });
  m.SetVector(0x64, HandlerA);
  m.Sti();
  Registers r;
  EXPECT_THROW(m.Interrupt(0x64, r), machine::MachineStop);
  EXPECT_TRUE(m.InterruptsEnabled());
}

// --- Hardware interrupts.

// A machine whose IRQ handlers count their calls; eoi says whether they end the interrupt.
struct IrqPc {
  explicit IrqPc(bool eoi = true) {
    m.InstallRoutine(HandlerA, [this, eoi](Registers&) {
      ++ticks;
      if (eoi) m.Out(0x20, Eoi);
    });
    m.InstallRoutine(HandlerB, [this, eoi](Registers&) {
      keys.push_back(m.In(0x60));
      if (eoi) m.Out(0x20, Eoi);
    });
    m.SetVector(TimerVector, HandlerA);
    m.SetVector(KeyboardVector, HandlerB);
  }
  Machine m;
  int ticks = 0;
  std::vector<uint8_t> keys;
};

TEST(MachineCore, TicksArriveOnlyAtPollPointsWithInterruptsEnabled) {
  IrqPc pc;
  pc.m.AddTicks(2);
  EXPECT_EQ(pc.ticks, 0) << "nothing happens between poll points";
  pc.m.Cli();
  pc.m.Poll();
  EXPECT_EQ(pc.ticks, 0) << "not while IF is clear";
  EXPECT_EQ(pc.m.PendingTicks(), 2u);
  pc.m.Sti();
  pc.m.Poll();
  EXPECT_EQ(pc.ticks, 2) << "every pending tick at the next poll";
  EXPECT_EQ(pc.m.TicksDelivered(), 2u);
}

auto AllOf(const Registers& r) {
  return std::tuple(r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.bp, r.sp, r.ds, r.es, r.ss, r.flags);
}

// The handler an IRQ starts sees the registers of the code it interrupted, however deep that
// code is; what the handler does to them is its own.
TEST(MachineCore, AnIrqHandlerStartsWithACopyOfTheInterruptedRegisters) {
  constexpr FarPtr Inner{0x5000, 0x0200};
  constexpr FarPtr Outer{0x5000, 0x0300};
  Machine m;
  Registers seen, before, after;
  bool seenIf = true;
  int handled = 0;
  m.InstallRoutine(HandlerA, [&](Registers& r) {
    seen = r;
    seenIf = m.InterruptsEnabled();
    ++handled;
    r.ax = 0xDEAD;  // a handler that changes everything it was given
    r.ds = 0xBEEF;
    r.ss = 0x7777;
    r.sp = 0x0010;
    r.flags = 0;
    m.Out(0x20, Eoi);
  });
  m.SetVector(TimerVector, HandlerA);

  // The code that polls, with values of its own in its registers (IF clear in its flags word:
  // the machine's flag is what counts).
  auto pollWith = [&](Registers& own) {
    own.ax = 0x1111;
    own.si = 0x2222;
    own.bp = 0x3333;
    own.ds = 0x4444;
    own.es = 0x5555;
    own.ss = 0x6666;
    own.sp = 0x0FF0;
    own.flags = machine::flag::Carry | 0x0002;
    before = own;
    m.AddTicks(1);
    m.Poll();
    after = own;
    EXPECT_EQ(&m.Running(), &own);
  };
  m.InstallRoutine(Inner, [&](Registers& r) { pollWith(r); });
  m.InstallRoutine(Outer, [&](Registers& r) {
    r.ds = 0x1234;
    Registers inner;
    m.Call(Inner, inner);
    EXPECT_EQ(r.ds, 0x1234);
  });

  struct Case {
    const char* intent;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"code outside any routine", [&] { pollWith(m.Running()); }},
      {"a routine",
       [&] {
         Registers r;
         m.Call(Inner, r);
       }},
      {"a routine called from a routine",
       [&] {
         Registers r;
         m.Call(Outer, r);
       }},
  };
  for (const auto& c : cases) {
    handled = 0;
    c.run();
    ASSERT_EQ(handled, 1) << c.intent;
    Registers expected = before;
    expected.SetFlag(machine::flag::Interrupt, true);
    EXPECT_EQ(AllOf(seen), AllOf(expected)) << c.intent << ": the interrupted registers, IF set as it was";
    EXPECT_FALSE(seenIf) << c.intent << ": the machine's flag is clear inside, as INT leaves it";
    EXPECT_EQ(AllOf(after), AllOf(before)) << c.intent << ": the handler's changes stay its own";
    EXPECT_TRUE(m.InterruptsEnabled()) << c.intent;
  }
}

TEST(MachineCore, ALineWithoutItsEoiBlocksItselfAndLowerPriorities) {
  IrqPc pc(false);
  pc.m.AddTicks(2);
  pc.m.QueueScanCode(0x1E);
  pc.m.Poll();
  pc.m.Poll();
  EXPECT_EQ(pc.ticks, 1) << "the timer waits for its EOI";
  EXPECT_TRUE(pc.keys.empty()) << "the keyboard ranks below the timer in service";
  pc.m.Out(0x20, Eoi);
  pc.m.Poll();
  EXPECT_EQ(pc.ticks, 2);
  pc.m.Out(0x20, Eoi);
  pc.m.Poll();
  EXPECT_EQ(pc.keys, std::vector<uint8_t>{0x1E});
  pc.m.QueueScanCode(0x9E);
  pc.m.Poll();
  EXPECT_EQ(pc.keys.size(), 1u) << "the keyboard waits for its own EOI";
  pc.m.Out(0x20, Eoi);
  pc.m.Poll();
  EXPECT_EQ(pc.keys, (std::vector<uint8_t>{0x1E, 0x9E}));
}

TEST(MachineCore, MaskedLinesWaitInTheController) {
  IrqPc pc;
  pc.m.Out(0x21, 0x03);
  pc.m.AddTicks(1);
  pc.m.QueueScanCode(0x1E);
  pc.m.Poll();
  EXPECT_EQ(pc.ticks, 0);
  EXPECT_TRUE(pc.keys.empty());
  pc.m.Out(0x21, 0x00);
  pc.m.Poll();
  EXPECT_EQ(pc.ticks, 1);
  EXPECT_EQ(pc.keys, std::vector<uint8_t>{0x1E});
}

TEST(MachineCore, OneKeyboardBytePerPoll) {
  IrqPc pc;
  for (uint8_t b : {0xE0, 0x48, 0xE0, 0xC8}) pc.m.QueueScanCode(b);
  EXPECT_EQ(pc.m.In(0x64) & 0x01, 0x01) << "the controller's output buffer is full";
  std::vector<size_t> seen;
  for (int i = 0; i < 4; ++i) {
    pc.m.Poll();
    seen.push_back(pc.keys.size());
  }
  EXPECT_EQ(seen, (std::vector<size_t>{1, 2, 3, 4}));
  EXPECT_EQ(pc.keys, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));
  EXPECT_EQ(pc.m.In(0x60), 0xC8) << "port 60h keeps the last byte";
  EXPECT_EQ(pc.m.In(0x64) & 0x01, 0x00);
}

class CountingHost : public machine::HostLink {
 public:
  void Await(Machine& m, machine::WaitKind kind) override {
    kinds.push_back(kind);
    m.QueueScanCode(0x1E);
  }
  void Bell() override { ++bells; }
  std::vector<machine::WaitKind> kinds;
  int bells = 0;
};

TEST(MachineCore, KeyWaitAsksTheHostOnlyWhenNothingIsQueued) {
  IrqPc pc;
  EXPECT_THROW(pc.m.WaitForKey(), machine::MachineStop) << "no host and nothing queued: the machine stops";

  CountingHost host;
  pc.m.SetHost(&host);
  pc.m.WaitForKey(machine::WaitKind::KeyPoll);
  EXPECT_EQ(host.kinds, std::vector<machine::WaitKind>{machine::WaitKind::KeyPoll});
  EXPECT_EQ(pc.keys, std::vector<uint8_t>{0x1E}) << "what the host brought is delivered at once";

  pc.m.QueueScanCode(0x9E);
  pc.m.WaitForKey();
  EXPECT_EQ(host.kinds.size(), 1u);
  EXPECT_EQ(pc.keys.back(), 0x9E);
}

// Who makes a delay's time: the machine itself in virtual time, the host's clock in real time.
TEST(MachineCore, ADelayIsVirtualTimeUnlessTheHostKeepsRealTime) {
  struct ClockHost : machine::HostLink {
    explicit ClockHost(bool real) : real(real) {}
    void Await(Machine&, machine::WaitKind) override {}
    bool RealTime() const override { return real; }
    void Delay(Machine&, uint32_t ms) override { slept.push_back(ms); }
    bool real;
    std::vector<uint32_t> slept;
  };
  for (bool real : {false, true}) {
    IrqPc pc;
    ClockHost host(real);
    pc.m.SetHost(&host);
    pc.m.Delay(1000);
    pc.m.DelayTicks(2);
    if (real) {
      EXPECT_EQ(host.slept, (std::vector<uint32_t>{1000, 110})) << "two ticks, 109.85 ms, in whole ms";
      EXPECT_EQ(pc.ticks, 0) << "the host's clock adds the ticks";
    } else {
      EXPECT_TRUE(host.slept.empty());
      EXPECT_EQ(pc.ticks, 20) << "18 for the second, then 2";
    }
  }
}

// --- Ports.

TEST(MachineCore, SpeakerBellSoundsWhenBothBitsTurnOn) {
  Machine m;
  CountingHost host;
  m.SetHost(&host);
  m.Out(0x61, 0x01);
  EXPECT_EQ(host.bells, 0) << "the timer gate alone is silent";
  m.Out(0x61, 0x03);
  m.Out(0x61, 0x83);  // an XT keyboard acknowledge while the speaker sounds
  EXPECT_EQ(host.bells, 1);
  EXPECT_EQ(m.In(0x61), 0x83);
  m.Out(0x61, 0x00);
  m.Out(0x61, 0x03);
  EXPECT_EQ(host.bells, 2);
}

TEST(MachineCore, RetraceWaitLoopsEnd) {
  for (uint16_t status : {uint16_t(0x3DA), uint16_t(0x3BA)}) {
    Machine m;
    // The loops a program runs before it writes to CGA memory: out of the current vertical
    // retrace, into the next one; then wait for a horizontal retrace edge.
    auto waitFor = [&](uint8_t bit, bool set) {
      for (int reads = 0; reads < 100; ++reads) {
        if (bool(m.In(status) & bit) == set) return true;
      }
      return false;
    };
    EXPECT_TRUE(waitFor(0x08, false)) << std::hex << status;
    EXPECT_TRUE(waitFor(0x08, true)) << std::hex << status;
    EXPECT_TRUE(waitFor(0x01, false)) << std::hex << status;
    EXPECT_TRUE(waitFor(0x01, true)) << std::hex << status;
  }
}

TEST(MachineCore, CrtcIndexAndDataPorts) {
  struct Case {
    const char* intent;
    uint16_t indexPort;
  };
  for (const Case& c : {Case{"colour", 0x3D4}, Case{"mono", 0x3B4}}) {
    Machine m;
    m.Out(c.indexPort, machine::Crtc::CursorHigh);
    m.Out(c.indexPort + 1, 0x07);
    m.Out(c.indexPort, machine::Crtc::CursorLow);
    m.Out(c.indexPort + 1, 0xD0);
    EXPECT_EQ(m.crtc().CursorAddress(), 0x07D0) << c.intent;
    EXPECT_EQ(m.In(c.indexPort), machine::Crtc::CursorLow) << c.intent;
    m.Out(c.indexPort, machine::Crtc::CursorHigh);
    EXPECT_EQ(m.In(c.indexPort + 1), 0x07) << c.intent << ": data reads back";
    m.Out(c.indexPort, machine::Crtc::CursorStart);
    m.Out(c.indexPort + 1, 0x20);
    EXPECT_TRUE(m.crtc().CursorHidden()) << c.intent << ": bit 5 of the start line hides the cursor";
  }
}

}  // namespace
