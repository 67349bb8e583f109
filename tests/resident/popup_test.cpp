// MORVEL resident (morvel -c) popping up over other programs: the hot key and its variants,
// the three ways a pop-up starts (between two polls of a key wait, from the timer over a
// computing program, from DOS's idle call at the prompt), and what must not start one. After
// every pop-up the interrupted program finds its screen, cursor, registers, PSP, DTA, break
// state and vectors exactly as it left them.
#include <gtest/gtest.h>

#include "resident_pc.h"
#include "test_programs.h"

namespace resident_test {
namespace {

void InstallMorvel(ResidentPc& pc) {
  pc.WriteFile("COMEVENT", OneEventFile());
  dos::ExecResult installed = pc.Exec("MORVEL.EXE", "-c");
  ASSERT_EQ(installed.type, dos::ExitType::Resident) << pc.Text();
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
      EXPECT_EQ(ScanCodes(log.keys), (std::vector<uint8_t>{0x1E})) << "ESC was the pop-up's; only A is the program's";
    } else {
      EXPECT_EQ(ScanCodes(log.keys), (std::vector<uint8_t>{0x01, 0x1E}));
    }
    EXPECT_TRUE(log.after == log.before) << "screen, cursor, PSP, DTA, break state and vectors as before";
    ExpectSameRegisters(log.callAfter, log.callBefore, c.intent, false);
    ExpectSameRegisters(log.mainAfter, log.mainBefore, c.intent);
    EXPECT_TRUE(pc.host.items.empty());
  }
}

}  // namespace
}  // namespace resident_test
