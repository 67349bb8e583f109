// What a pop-up procedure is given by the kernel: its own stack, data segment, PSP and DTA,
// interrupts enabled, break checking off with Ctrl-Break and Ctrl-C doing nothing, critical
// errors as error results, the mouse cursor hidden; and the remote entry of a copy.
#include <gtest/gtest.h>

#include "resident_pc.h"
#include "test_programs.h"

namespace resident_test {
namespace {

TEST(PopupContract, TheProcedureRunsInTheProgramsOwnContext) {
  ResidentPc pc({.mouseDriver = true});
  PopTestLog log;
  pc.LoadResident("POPTEST.EXE", PopTest(log));
  WaiterLog waiter;
  pc.Install("WAITER.EXE", Waiter(waiter));
  int16_t levelBefore = drivers::MouseState(pc.m.memory()).cursorLevel;
  pc.host.Hotkey().Keys(EscKey).Keys(AKey);
  EXPECT_EQ(pc.Exec("WAITER.EXE").exitCode, WaiterExitCode);

  ASSERT_EQ(log.visits, 1);
  EXPECT_EQ(log.stack, log.definedStack) << "on the stack given to DefinePopup";
  EXPECT_EQ(log.ds, log.dataSegment);
  EXPECT_TRUE(log.interruptsEnabled);
  EXPECT_EQ(log.currentPsp, log.psp);
  EXPECT_EQ(log.dta, (FarPtr{log.psp, 0x80})) << "the program's start-up DTA";
  EXPECT_EQ(log.breakState, 0) << "break checking off";
  EXPECT_EQ(+log.int1B.seg, +log.kernelSegment);
  EXPECT_EQ(log.int1B, log.int23) << "Ctrl-Break and Ctrl-C both to the break stub";
  EXPECT_EQ(pc.m.memory().Byte(log.int1B), machine::IretOpcode) << "which returns at once";
  EXPECT_EQ(+log.int24.seg, +log.kernelSegment) << "the kernel's critical-error hook";
  EXPECT_EQ(+log.int21.seg, +log.kernelSegment) << "the kernel's call filter in front of DOS";
  EXPECT_EQ(log.mouseLevel, levelBefore - 1) << "the mouse cursor hidden";
  EXPECT_EQ(drivers::MouseState(pc.m.memory()).cursorLevel, levelBefore) << "and shown again";
  EXPECT_EQ(log.interruptedStack, (FarPtr{waiter.callBefore.ss, waiter.callBefore.sp}))
      << "the interrupted stack recorded as the waiting program's SS:SP";
  EXPECT_TRUE(waiter.after == waiter.before);
}

TEST(PopupContract, ACriticalErrorBecomesErrorResult152AndNoPrompt) {
  struct Case {
    const char* intent;
    uint8_t dosMajor, dosMinor;
  };
  const Case cases[] = {
      {"DOS 5: the hook answers fail", 5, 0},
      {"DOS 2, which offers no fail: the hook answers ignore, the filter still reports it", 2, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc({}, [&](dos::Settings& s) {
      s.versionMajor = c.dosMajor;
      s.versionMinor = c.dosMinor;
    });
    PopTestLog log;
    log.does = {PopupDoes::OpenOnFailingDrive};
    pc.WriteFile("COMEVENT", OneEventFile());
    pc.LoadResident("POPTEST.EXE", PopTest(log));
    WaiterLog waiter;
    pc.Install("WAITER.EXE", Waiter(waiter));
    std::string screenInside;
    pc.host.Hotkey().Then([&](Machine&) { screenInside = pc.Text(); }).Keys(EscKey).Keys(AKey);
    EXPECT_EQ(pc.Exec("WAITER.EXE").exitCode, WaiterExitCode);
    ASSERT_EQ(log.visits, 1);
    EXPECT_TRUE(log.openCarry);
    EXPECT_EQ(log.openAnswer, 152) << "150 plus the driver's 'not ready'";
    EXPECT_EQ(screenInside.find("Abort"), std::string::npos) << screenInside;
    EXPECT_TRUE(waiter.after == waiter.before);
  }
}

TEST(PopupContract, CtrlBreakInsideThePopupHasNoEffect) {
  ResidentPc pc;
  pc.WriteFile("COMEVENT", OneEventFile());
  ASSERT_EQ(pc.Exec("MORVEL.EXE", "-c").type, dos::ExitType::Resident);
  WaiterLog waiter;
  waiter.breakOn = true;  // a Ctrl-Break noted would end it at its next DOS call
  pc.Install("WAITER.EXE", Waiter(waiter));
  bool morvelAfterBreak = false;
  pc.host.Hotkey()
      .Keys(CtrlBreak)
      .Then([&](Machine&) { morvelAfterBreak = pc.ShowsMorvel(); })
      .Keys(EscKey)
      .Keys(AKey);
  dos::ExecResult result = pc.Exec("WAITER.EXE");
  EXPECT_TRUE(morvelAfterBreak) << "the visit goes on";
  EXPECT_EQ(result.type, dos::ExitType::Normal);
  EXPECT_EQ(result.exitCode, WaiterExitCode) << "the interrupted program was not ended by a ^C";
  EXPECT_EQ(waiter.breakPendingAtEnd, 0);
  EXPECT_EQ(waiter.after.breakState, 1) << "its break state as it was";
  EXPECT_TRUE(waiter.after == waiter.before);
}

TEST(PopupContract, TheRemoteEntryOfACopyWithoutRemoteProcedureDoesNothing) {
  ResidentPc pc;
  PopTestLog log;
  pc.LoadResident("POPTEST.EXE", PopTest(log));
  resident::KernelBlock& b = pc.KernelAt(log.kernelSegment);
  ASSERT_NE(b.RemoteSlot, 0);
  b.RemoteSlot = 0;
  Registers r;
  r.ax = 0x1234;
  r.bx = 0x5678;
  Registers before = r;
  pc.m.Call(HandlerAddress(b, log.kernelSegment, resident::Handler::RemoteEntry), r);
  EXPECT_EQ(log.visits, 0);
  EXPECT_EQ(r.ax, before.ax);
  EXPECT_EQ(r.bx, before.bx);
  EXPECT_EQ(+b.BusyFlags, 0);
}

}  // namespace
}  // namespace resident_test
