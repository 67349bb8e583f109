// A program's end inside its own pop-up: the pop-up frame catches it and the manager's exit
// step decides. When the copy can unload it is released at the end of the pop-up, without a
// byte of its freed memory being run or read again; when it cannot, the interrupted program
// gets its control back as after any pop-up and the copy stays as it was. Either way the
// interrupted program never ends because the pop-up did, and DOS's own state (the current PSP,
// InDOS, the exec of the interrupted program) is as it was.
#include <gtest/gtest.h>

#include "resident_pc.h"
#include "test_programs.h"

namespace resident_test {
namespace {

struct EndCase {
  const char* intent;
  PopupDoes does;
};
const EndCase Ends[] = {
    {"the run-time's Halt", PopupDoes::Halt},       {"INT 21h function 4Ch", PopupDoes::DosExit},
    {"INT 21h function 00h", PopupDoes::DosExit00}, {"INT 20h", PopupDoes::Int20},
    {"INT 21h function 31h", PopupDoes::Keep},
};

// Every vector is as before, but for the hooks of the copy that went away.
void ExpectOnlyItsHooksGone(const ForegroundState& before, const ForegroundState& after,
                            uint16_t kernelSegment) {
  for (int n = 0; n < 256; ++n) {
    if (before.vectors[n].seg == kernelSegment) {
      EXPECT_NE(+after.vectors[n].seg, kernelSegment) << "INT " << n << " still into the released copy";
    } else {
      EXPECT_EQ(after.vectors[n], before.vectors[n]) << "INT " << n;
    }
  }
}

// The copy that ended in its pop-up is gone whole: no block of it left, its environment and its
// program block written over as freed, and nothing of it written to after its release (`untouched`,
// looked at just after the pop-up) nor later.
void ExpectReleasedWhole(ResidentPc& pc, const ScribbleLog& scribble, bool untouched) {
  EXPECT_EQ(pc.BlocksOwnedBy("POPTEST"), 0);
  EXPECT_EQ(scribble.freed.size(), 2u) << "its environment and its program block, written over as freed";
  EXPECT_TRUE(untouched) << "nothing of the copy was written after its release";
  EXPECT_TRUE(scribble.Untouched(pc.m.memory())) << "nor later";
}

TEST(PopupTermination, TheCopyUnloadsAndTheWaitingProgramGoesOn) {
  for (const EndCase& c : Ends) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc;
    PopTestLog log;
    log.does = {c.does};
    pc.LoadResident("POPTEST.EXE", PopTest(log));
    ScribbleLog scribble;
    pc.LoadResident("SCRIBBLE.EXE", Scribbler(scribble));
    WaiterLog waiter;
    pc.Install("WAITER.EXE", Waiter(waiter));
    bool untouched = false;
    pc.host.Hotkey()
        .Then([&](Machine& m) {
          untouched = scribble.Untouched(m.memory());
          m.AddTicks(3);  // ticks through the chain as it is now
        })
        .Keys(AKey);
    dos::ExecResult result = pc.Exec("WAITER.EXE");
    EXPECT_EQ(result.type, dos::ExitType::Normal);
    EXPECT_EQ(result.exitCode, WaiterExitCode);
    EXPECT_EQ(log.visits, 1);
    EXPECT_EQ(waiter.keys.size(), 1u);
    EXPECT_EQ(waiter.after.psp, waiter.before.psp);
    EXPECT_EQ(waiter.after.dta, waiter.before.dta);
    EXPECT_EQ(waiter.after.screen, waiter.before.screen);
    EXPECT_EQ(waiter.inDosAfter, 0);
    EXPECT_EQ(waiter.childExitAfter, 0) << "no exit of a child recorded for the interrupted program";
    ExpectOnlyItsHooksGone(waiter.before, waiter.after, log.kernelSegment);
    ExpectReleasedWhole(pc, scribble, untouched);
    EXPECT_TRUE(pc.NewestRecord().IsNull()) << "no copy answers the instance query";
    EXPECT_TRUE(pc.VectorsIntoFreeMemory().empty());
  }
}

TEST(PopupTermination, ARefusedUnloadGivesControlBackAndTheCopyStays) {
  for (const EndCase& c : Ends) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc;
    PopTestLog log;
    log.does = {c.does, c.does};
    pc.LoadResident("POPTEST.EXE", PopTest(log));
    pc.LoadResident("HOOK09.EXE", HookingTsr("HOOK09", 0x09));
    const rt::RuntimeData& run = pc.m.memory().At<rt::RuntimeData>({log.dataSegment, 0});
    FarPtr chainBefore = run.exit.exitProc;
    rt::HeapState heapBefore = run.heap;
    WaiterLog waiter;
    pc.Install("WAITER.EXE", Waiter(waiter));
    bool registeredBetween = false;
    pc.host.Hotkey()
        .Then([&](Machine&) { registeredBetween = !pc.NewestRecord().IsNull(); })
        .Hotkey()
        .Hotkey()
        .Keys(EscKey)
        .Keys(AKey);
    dos::ExecResult result = pc.Exec("WAITER.EXE");
    EXPECT_EQ(result.exitCode, WaiterExitCode);
    EXPECT_EQ(log.visits, 3) << "the copy popped up again after each refused end";
    EXPECT_TRUE(registeredBetween);
    EXPECT_TRUE(waiter.after == waiter.before);
    EXPECT_EQ(waiter.keys.size(), 1u);
    EXPECT_EQ(pc.BlocksOwnedBy("POPTEST"), 2);
    EXPECT_EQ(run.exit.exitProc, chainBefore) << "its exit chain as it was";
    EXPECT_EQ(run.exit.halting, 0);
    EXPECT_EQ(run.heap.top, heapBefore.top);
    EXPECT_EQ(+pc.KernelAt(log.kernelSegment).PopupsEnabled, 1);
    EXPECT_EQ(+pc.KernelAt(log.kernelSegment).BusyFlags, 0);
  }
}

TEST(PopupTermination, OverAComputingProgramThroughTheTimer) {
  ResidentPc pc;
  PopTestLog log;
  log.does = {PopupDoes::Halt};
  pc.LoadResident("POPTEST.EXE", PopTest(log));
  ScribbleLog scribble;
  pc.LoadResident("SCRIBBLE.EXE", Scribbler(scribble));
  ComputerLog computer;
  pc.Install("COMPUTER.EXE", Computer(computer));
  bool untouched = false;
  pc.host.Hotkey(true).Ticks(1, true).Ticks(5, true).Then(
      [&](Machine& m) {
        untouched = scribble.Untouched(m.memory());
        computer.stop = true;
      },
      true);
  dos::ExecResult result = pc.Exec("COMPUTER.EXE");
  EXPECT_EQ(result.exitCode, ComputerExitCode);
  EXPECT_EQ(log.visits, 1);
  EXPECT_EQ(computer.mainAfter.sp, computer.mainBefore.sp);
  EXPECT_EQ(computer.mainAfter.ss, computer.mainBefore.ss);
  EXPECT_EQ(computer.mainAfter.ax, computer.mainBefore.ax);
  EXPECT_EQ(computer.after.screen, computer.before.screen);
  ExpectReleasedWhole(pc, scribble, untouched);
  EXPECT_TRUE(pc.VectorsIntoFreeMemory().empty());
}

TEST(PopupTermination, AtThePromptTheInterpreterGoesOnReadingItsLine) {
  ResidentPc pc;
  PopTestLog log;
  log.does = {PopupDoes::Halt};
  pc.Install("POPTEST.EXE", PopTest(log));
  ScribbleLog scribble;
  pc.Install("SCRIBBLE.EXE", Scribbler(scribble));
  uint8_t inDosAfter = 0;
  bool untouched = false;
  pc.host.Type("scribble\r")
      .Hotkey()
      .Then([&](Machine& m) {
        inDosAfter = pc.InDos();
        untouched = scribble.Untouched(m.memory());
      })
      .Type("exit\r");
  int status = pc.Shell("POPTEST");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log.visits, 1);
  EXPECT_EQ(inDosAfter, 1) << "DOS is back in its line input";
  ExpectReleasedWhole(pc, scribble, untouched);
}

}  // namespace
}  // namespace resident_test
