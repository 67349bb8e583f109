// What an interrupt handler learns about the code it interrupted: the registers that code ran
// with, wherever it was when the interrupt came.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "dos_fixture.h"

namespace {

using dos_test::DosMachine;
using dos_test::NoData;
using machine::FarPtr;
using machine::Machine;
using machine::Registers;
using Program = dos_test::TestProgram<NoData>;

constexpr uint8_t TimerInt = 0x08;
constexpr uint8_t KeyboardHandlerInt = 0x09;
constexpr uint8_t KeyboardInt = 0x16;
constexpr uint8_t DosInt = 0x21;

// The values the polling code holds in its registers, none of them what exec set.
constexpr uint16_t OwnSs = 0x3579;
constexpr uint16_t OwnSp = 0x0ABC;
constexpr uint16_t OwnDs = 0x1357;
constexpr uint16_t OwnEs = 0x2468;
// And what it passes in DS and ES to a routine it calls.
constexpr uint16_t CallDs = 0x1111;
constexpr uint16_t CallEs = 0x2222;

// What a hook saw on entry, as a resident program's hook that saves the interrupted stack
// would record it.
struct Seen {
  uint16_t ss, sp, ds, es;
  bool flagsIf;
  bool machineIf;
};

TEST(InterruptedContext, ExecStartsAProgramWithItsPspAndStack) {
  DosMachine d;
  Registers seen;
  dos::LoadedProgram where;
  dos::ProgramImage raw;
  raw.name = "RAW";
  raw.codeBytes = raw.dataBytes = raw.stackBytes = 0x100;
  raw.entry = [&](Machine& m, const dos::LoadedProgram& l) {
    seen = m.Running();
    where = l;
  };
  d.dos->InstallProgram("C:\\RAW.COM", raw);
  d.dos->Exec("C:\\RAW.COM", "");
  EXPECT_EQ(seen.ds, where.psp);
  EXPECT_EQ(seen.es, where.psp);
  EXPECT_EQ(seen.ss, where.stackSegment);
  EXPECT_EQ(seen.sp, where.stackPointer);

  // The run-time's start-up loads the data segment, as a compiled program's does.
  Registers program;
  uint16_t dataSegment = 0, psp = 0;
  FarPtr stack;
  d.RunProgram([&](Program& p) {
    program = p.machine().Running();
    dataSegment = p.dataSegment();
    psp = p.psp();
    stack = p.StackTop();
  });
  EXPECT_EQ(program.ds, dataSegment);
  EXPECT_EQ(program.es, psp);
  EXPECT_EQ(program.ss, stack.seg);
  EXPECT_EQ(program.sp, stack.off);
}

TEST(InterruptedContext, HooksOnTheTimerAndKeyboardSeeTheInterruptedRegisters) {
  struct Case {
    const char* intent;
    // Runs in the program, its registers already set to its own values; brings one tick and
    // one key to a poll point.
    std::function<void(Program&, FarPtr pollingRoutine)> run;
    uint16_t ds, es;  // what the hooks see; SS:SP are always the main's
  };
  auto tickAndKey = [](Machine& m) {
    m.AddTicks(1);
    m.QueueScanCode(0x1E);  // A pressed
    m.QueueScanCode(0x9E);  // and released
  };
  auto callRegisters = [] {
    Registers r;
    r.ds = CallDs;
    r.es = CallEs;
    return r;
  };
  const std::vector<Case> cases = {
      {"the main polls",
       [&](Program& p, FarPtr) {
         tickAndKey(p.machine());
         p.machine().Poll();
         p.machine().Poll();
       },
       OwnDs, OwnEs},
      {"a routine called from the main polls",
       [&](Program& p, FarPtr polling) {
         Registers r = callRegisters();
         p.machine().Call(polling, r);
       },
       CallDs, CallEs},
      {"the main waits in INT 16h",
       [&](Program& p, FarPtr) {
         tickAndKey(p.machine());
         Registers r = callRegisters();
         r.ah(0x00);
         p.machine().Interrupt(KeyboardInt, r);
         EXPECT_EQ(r.ax, 0x1E61);
       },
       CallDs, CallEs},
      {"DOS polls during a file service",
       [&](Program& p, FarPtr) {
         tickAndKey(p.machine());
         Registers r = callRegisters();
         r.ah(0x41);  // delete: a file service, which polls once
         r.dx = 0;    // DS:DX, an empty name
         p.memory().SetByte({CallDs, 0}, 0);
         p.machine().Interrupt(DosInt, r);
       },
       CallDs, CallEs},
  };
  for (const auto& c : cases) {
    DosMachine d;
    std::map<uint8_t, Seen> seen;  // the first call of each hook
    d.RunProgram([&](Program& p) {
      Machine& m = p.machine();
      std::map<uint8_t, FarPtr> previous;
      for (uint8_t n : {TimerInt, KeyboardHandlerInt}) {
        FarPtr chain = previous[n] = m.Vector(n);
        m.SetVector(n, p.InstallRoutine([&m, &seen, n, chain](Registers& r) {
          seen.try_emplace(n, Seen{r.ss, r.sp, r.ds, r.es, bool(r.flags & machine::flag::Interrupt),
                                   m.InterruptsEnabled()});
          m.CallHandler(chain, r);
          r.ss = r.sp = r.ds = r.es = 0xFFFF;  // the hook's own business: it stays in its copy
        }));
      }
      FarPtr polling = p.InstallRoutine([&m, &tickAndKey](Registers&) {
        tickAndKey(m);
        m.Poll();
        m.Poll();
      });
      Registers& own = m.Running();
      own.ss = OwnSs;
      own.sp = OwnSp;
      own.ds = OwnDs;
      own.es = OwnEs;
      c.run(p, polling);
      EXPECT_EQ(own.ss, OwnSs) << c.intent << ": the main's registers are as it left them";
      EXPECT_EQ(own.sp, OwnSp) << c.intent;
      EXPECT_EQ(own.ds, OwnDs) << c.intent;
      EXPECT_EQ(own.es, OwnEs) << c.intent;
      for (const auto& [n, vector] : previous) m.SetVector(n, vector);
    });
    for (uint8_t n : {TimerInt, KeyboardHandlerInt}) {
      ASSERT_TRUE(seen.contains(n)) << c.intent << ": INT " << int(n);
      const Seen& s = seen[n];
      EXPECT_EQ(s.ss, OwnSs) << c.intent << ": INT " << int(n);
      EXPECT_EQ(s.sp, OwnSp) << c.intent << ": INT " << int(n);
      EXPECT_EQ(s.ds, c.ds) << c.intent << ": INT " << int(n);
      EXPECT_EQ(s.es, c.es) << c.intent << ": INT " << int(n);
      EXPECT_TRUE(s.flagsIf) << c.intent << ": INT " << int(n) << ": the interrupted code had IF set";
      EXPECT_FALSE(s.machineIf) << c.intent << ": INT " << int(n) << ": clear inside, as INT leaves it";
    }
  }
}

}  // namespace
