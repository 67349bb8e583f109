// MORVEL resident (morvel -c) popping up over other programs: the hot key and its variants,
// the three ways a pop-up starts (between two polls of a key wait, from the timer over a
// computing program, from DOS's idle call at the prompt), and what must not start one. After
// every pop-up the interrupted program finds its screen, cursor, registers, PSP, DTA, break
// state and vectors exactly as it left them.
#include <gtest/gtest.h>

#include "platform/drivers/network_shell.h"
#include "resident_pc.h"
#include "test_programs.h"

namespace resident_test {
namespace {

// MORVEL installed resident; its kernel's segment.
uint16_t InstallMorvel(ResidentPc& pc) {
  pc.WriteFile("COMEVENT", OneEventFile());
  dos::ExecResult installed = pc.Exec("MORVEL.EXE", "-c");
  if (installed.type != dos::ExitType::Resident)
    throw std::runtime_error("MORVEL did not stay:\n" + pc.Text());
  return pc.KernelSegment();
}

void ExpectSameRegisters(const Registers& a, const Registers& b, const char* intent, bool withAx = true) {
  if (withAx) {
    EXPECT_EQ(a.ax, b.ax) << intent;
  }
  EXPECT_EQ(a.bx, b.bx) << intent;
  EXPECT_EQ(a.cx, b.cx) << intent;
  EXPECT_EQ(a.dx, b.dx) << intent;
  EXPECT_EQ(a.si, b.si) << intent;
  EXPECT_EQ(a.di, b.di) << intent;
  EXPECT_EQ(a.bp, b.bp) << intent;
  EXPECT_EQ(a.sp, b.sp) << intent;
  EXPECT_EQ(a.ds, b.ds) << intent;
  EXPECT_EQ(a.es, b.es) << intent;
  EXPECT_EQ(a.ss, b.ss) << intent;
  EXPECT_EQ(a.flags, b.flags) << intent;
}

std::vector<uint8_t> ScanCodes(const std::vector<uint16_t>& keys) {
  std::vector<uint8_t> scans;
  for (uint16_t k : keys) scans.push_back(uint8_t(k >> 8));
  return scans;
}

TEST(ResidentPopup, TheHotKeyOverAProgramWaitingForAKey) {
  struct Case {
    const char* intent;
    uint8_t function;
    std::vector<uint8_t> keys;  // the hot key as typed
    bool popsUp;
  };
  std::vector<uint8_t> withCapsLock = CapsLockPress;
  withCapsLock.insert(withCapsLock.end(), HotkeyChord.begin(), HotkeyChord.end());
  std::vector<uint8_t> withAlt = AltDown;
  withAlt.insert(withAlt.end(), HotkeyChord.begin(), HotkeyChord.end());
  withAlt.insert(withAlt.end(), AltUp.begin(), AltUp.end());
  std::vector<uint8_t> twice = HotkeyChord;
  twice.insert(twice.end(), HotkeyChord.begin(), HotkeyChord.end());
  const Case cases[] = {
      {"a wait through INT 16h function 00h is left between two polls", 0x00, HotkeyChord, true},
      {"and one through function 10h", 0x10, HotkeyChord, true},
      {"Caps Lock on does not change the shift mask", 0x00, withCapsLock, true},
      {"Alt held as well is another mask: no hot key", 0x00, withAlt, false},
      {"twice quickly: one pop-up, the second press swallowed", 0x00, twice, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc;
    InstallMorvel(pc);
    WaiterLog log;
    log.function = c.function;
    pc.Install("WAITER.EXE", Waiter(log));
    bool sawMorvel = false;
    bool biosSawLeftShift = true;
    pc.host.Keys(c.keys)
        .Then([&](Machine& m) {
          sawMorvel = pc.ShowsMorvel();
          biosSawLeftShift = m.memory().Byte({0x40, 0x17}) & 0x02;
        })
        .Keys(EscKey)
        .Keys(AKey);
    dos::ExecResult result = pc.Exec("WAITER.EXE");
    EXPECT_EQ(result.exitCode, WaiterExitCode);
    EXPECT_EQ(sawMorvel, c.popsUp);
    if (c.popsUp) {
      EXPECT_FALSE(biosSawLeftShift) << "the left Shift press never reaches the interrupted program";
      EXPECT_EQ(ScanCodes(log.keys), (std::vector<uint8_t>{0x1E}))
          << "ESC was the pop-up's; only A is the program's";
    } else {
      EXPECT_EQ(ScanCodes(log.keys), (std::vector<uint8_t>{0x01, 0x1E}));
    }
    EXPECT_TRUE(log.after == log.before) << "screen, cursor, PSP, DTA, break state and vectors as before";
    ExpectSameRegisters(log.callAfter, log.callBefore, c.intent, false);
    ExpectSameRegisters(log.mainAfter, log.mainBefore, c.intent);
    EXPECT_TRUE(pc.host.items.empty());
  }
}

TEST(ResidentPopup, TheHotKeyDuringAPopupIsSwallowed) {
  ResidentPc pc;
  uint16_t kernel = InstallMorvel(pc);
  WaiterLog log;
  pc.Install("WAITER.EXE", Waiter(log));
  bool stillMorvel = false;
  uint16_t requestInside = 0xFFFF;
  pc.host.Hotkey()
      .Hotkey()
      .Then([&](Machine&) {
        stillMorvel = pc.ShowsMorvel();
        requestInside = pc.KernelAt(kernel).PopupRequest;
      })
      .Keys(EscKey)
      .Keys(AKey);
  EXPECT_EQ(pc.Exec("WAITER.EXE").exitCode, WaiterExitCode);
  EXPECT_TRUE(stillMorvel);
  EXPECT_EQ(requestInside, 0) << "no second request";
  EXPECT_EQ(ScanCodes(log.keys), (std::vector<uint8_t>{0x1E})) << "after ESC no second pop-up took the A key";
  EXPECT_TRUE(log.after == log.before);
}

TEST(ResidentPopup, TheTimerPopsUpOverAComputingProgram) {
  ResidentPc pc;
  InstallMorvel(pc);
  ComputerLog log;
  pc.Install("COMPUTER.EXE", Computer(log));
  bool sawMorvel = false;
  pc.host.Hotkey(true)
      .Ticks(1, true)
      .Then([&](Machine&) { sawMorvel = pc.ShowsMorvel(); })
      .Keys(EscKey)
      .Then([&](Machine&) { log.stop = true; }, true);
  EXPECT_EQ(pc.Exec("COMPUTER.EXE").exitCode, ComputerExitCode);
  EXPECT_TRUE(sawMorvel);
  EXPECT_TRUE(log.after == log.before);
  ExpectSameRegisters(log.mainAfter, log.mainBefore, "the computing program's own registers");
}

TEST(ResidentPopup, AtThePromptThroughDosIdle) {
  ResidentPc pc;
  pc.WriteFile("COMEVENT", OneEventFile());
  ScreenState before, after;
  uint8_t inDosAtPrompt = 0, inDosInside = 0;
  bool sawMorvel = false;
  pc.host
      .Then([&](Machine&) {
        before = pc.Screen();
        inDosAtPrompt = pc.InDos();
      })
      .Hotkey()
      .Then([&](Machine&) {
        sawMorvel = pc.ShowsMorvel();
        inDosInside = pc.InDos();  // the timer and key paths need 0: only the idle call accepts 1
      })
      .Keys(EscKey)
      .Then([&](Machine&) { after = pc.Screen(); })
      .Type("exit\r");
  EXPECT_EQ(pc.Shell("MORVEL -c"), 0);
  EXPECT_EQ(inDosAtPrompt, 1) << "DOS waits in its line input";
  EXPECT_TRUE(sawMorvel);
  EXPECT_EQ(inDosInside, 1);
  EXPECT_TRUE(after == before) << "the prompt exactly back";
}

TEST(ResidentPopup, ARequestHeldBackByInDosWaitsWithoutExpiring) {
  ResidentPc pc;
  uint16_t kernel = InstallMorvel(pc);
  InDosLog log;
  pc.Install("INDOS.EXE", InDosHolder(log));
  uint16_t requestWhileHeld = 0;
  bool morvelWhileHeld = true, sawMorvel = false;
  pc.host.Hotkey(true)
      .Ticks(50, true)
      .Then(
          [&](Machine&) {
            requestWhileHeld = pc.KernelAt(kernel).PopupRequest;
            morvelWhileHeld = pc.ShowsMorvel();
            log.release = true;
          },
          true)
      .Ticks(1, true)
      .Then([&](Machine&) { sawMorvel = pc.ShowsMorvel(); })
      .Keys(EscKey)
      .Then([&](Machine&) { log.stop = true; }, true);
  pc.Exec("INDOS.EXE");
  EXPECT_FALSE(morvelWhileHeld);
  EXPECT_EQ(requestWhileHeld, resident::RequestTimeoutTicks) << "50 ticks refused by InDOS, none counted";
  EXPECT_TRUE(sawMorvel) << "the first free tick serves it";
}

TEST(ResidentPopup, ALongDiskOperationHoldsTheRequestBackUntilItExpires) {
  struct Case {
    const char* intent;
    uint16_t busyTicks;
    bool expires;
  };
  const Case cases[] = {
      {"a 10-tick read: the pop-up follows its end", 10, false},
      {"35 busy ticks leave one", 35, false},
      {"36 busy ticks: the request has expired", 36, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc;
    pc.LoadResident("SLOWDISK.EXE", SlowDisk(), std::to_string(c.busyTicks));
    uint16_t kernel = InstallMorvel(pc);
    DiskUserLog log;
    pc.Install("DISKUSER.EXE", DiskUser(log));
    uint16_t requestAfter = 0xFFFF;
    uint8_t activeAfter = 0xFF;
    bool sawMorvel = false;
    auto afterTheRead = [&](Machine&) {
      resident::KernelBlock& b = pc.KernelAt(kernel);
      requestAfter = b.PopupRequest;
      activeAfter = b.slots[0].active;
    };
    pc.host.Hotkey(true).Then([&](Machine&) { log.go = true; }, true).Then(afterTheRead, true).Ticks(1, true);
    if (c.expires) {
      pc.host.Then([&](Machine&) { sawMorvel = pc.ShowsMorvel(); }, true).Hotkey(true).Ticks(1, true);
    }
    pc.host.Then([&](Machine&) { sawMorvel = sawMorvel || pc.ShowsMorvel(); })
        .Keys(EscKey)
        .Then([&](Machine&) { log.stop = true; }, true);
    pc.Exec("DISKUSER.EXE");
    EXPECT_EQ(requestAfter, c.expires ? 0 : resident::RequestTimeoutTicks - c.busyTicks);
    EXPECT_EQ(activeAfter, c.expires ? 0 : 1) << "an expired request frees the hot key";
    EXPECT_TRUE(sawMorvel) << (c.expires ? "the hot key pressed again pops up" : "after the read");
    EXPECT_TRUE(pc.host.items.empty());
  }
}

TEST(ResidentPopup, ANetworkLogInAfterStartRefusesThePopupSilently) {
  struct Case {
    const char* intent;
    bool loggedInAtStart;
    bool logInLater;
    bool popsUp;
  };
  const Case cases[] = {
      {"a log-in after MORVEL started: no pop-up, no sound, the request used up", false, true, false},
      {"logged in before it started: pop-ups as usual", true, false, true},
      {"never logged in", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc({.networkShell = true});
    if (c.loggedInAtStart) {
      ASSERT_TRUE(drivers::NetworkLogIn(pc.m, 77));
    }
    uint16_t kernel = InstallMorvel(pc);
    WaiterLog log;
    pc.Install("WAITER.EXE", Waiter(log));
    bool sawMorvel = false;
    uint16_t request = 0xFFFF;
    uint8_t active = 0xFF;
    if (c.logInLater) pc.host.Then([](Machine& m) { drivers::NetworkLogIn(m, 77); });
    pc.host.Hotkey()
        .Then([&](Machine&) {
          sawMorvel = pc.ShowsMorvel();
          request = pc.KernelAt(kernel).PopupRequest;
          active = pc.KernelAt(kernel).slots[0].active;
        })
        .Keys(EscKey)
        .Keys(AKey);
    EXPECT_EQ(pc.Exec("WAITER.EXE").exitCode, WaiterExitCode);
    EXPECT_EQ(sawMorvel, c.popsUp);
    EXPECT_EQ(request, 0);
    if (!c.popsUp) {
      EXPECT_EQ(active, 0) << "the hot key may come again";
    }
    EXPECT_EQ(pc.host.bells, 0);
    EXPECT_TRUE(log.after == log.before);
  }
}

TEST(ResidentPopup, TheCriticalErrorFlagHoldsPopupsBackWhereItIsLocated) {
  struct Case {
    const char* intent;
    uint8_t major, minor;
    bool flagHoldsBack;
  };
  const Case cases[] = {
      {"DOS 2.11: the byte after InDOS", 2, 11, true},
      {"DOS 3.05: not located, InDOS alone decides", 3, 5, false},
      {"DOS 3.30: the byte before InDOS", 3, 30, true},
      {"DOS 4.01: the byte before InDOS", 4, 1, true},
      {"DOS 5.00: not located", 5, 0, false},
      {"DOS 6.22: not located", 6, 22, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc({}, [&](dos::Settings& s) {
      s.versionMajor = c.major;
      s.versionMinor = c.minor;
    });
    uint16_t kernel = InstallMorvel(pc);
    ComputerLog log;
    pc.Install("COMPUTER.EXE", Computer(log));
    FarPtr dosFlag = pc.dos->CriticalErrorAddress();  // where this DOS really keeps it
    bool atFirstTick = false, sawMorvel = false;
    pc.host.Then([&](Machine& m) { m.memory().SetByte(dosFlag, 1); }, true)
        .Hotkey(true)
        .Ticks(1, true)
        .Then(
            [&](Machine& m) {
              atFirstTick =
                  pc.KernelAt(kernel).BusyFlags & resident::busy::Popup;  // at a poll point inside it
              m.memory().SetByte(dosFlag, 0);
            },
            true)
        .Ticks(1, true)
        .Then([&](Machine&) { sawMorvel = pc.ShowsMorvel(); })
        .Keys(EscKey)
        .Then([&](Machine&) { log.stop = true; }, true);
    EXPECT_EQ(pc.Exec("COMPUTER.EXE").exitCode, ComputerExitCode);
    EXPECT_EQ(atFirstTick, !c.flagHoldsBack);
    EXPECT_TRUE(sawMorvel);
    EXPECT_TRUE(log.after == log.before);
  }
}

}  // namespace
}  // namespace resident_test
