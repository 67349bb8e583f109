#include "host/script_host.h"

#include <gtest/gtest.h>

#include "host/keyboard_recorder.h"
#include "platform/bios/bda.h"
#include "platform/bios/bios.h"

namespace host {
namespace {

using Delivery = testing::KeyboardRecorder::Delivery;
using testing::KeyboardRecorder;

std::vector<ScriptItem> Script(std::string_view text) {
  KeyScript script = ParseKeyScript(text);
  EXPECT_FALSE(script.error) << script.error->Text();
  return script.items;
}

struct ScriptedMachine {
  explicit ScriptedMachine(std::vector<ScriptItem> items, std::function<void()> snapshot = {})
      : host(std::move(items), std::move(snapshot)), keyboard(m) {
    m.SetHost(&host);
  }
  machine::Machine m;
  ScriptHost host;
  KeyboardRecorder keyboard;
};

TEST(ScriptHost, CtrlUpArrivesOneBytePerWaitWithATickBetweenShiftStates) {
  ModifierState held;
  ScriptItem ctrlUp{.key = {.key = Key::Up, .mods = {.ctrl = true}}};
  ctrlUp.steps = ToScanCodes(ctrlUp.key, held);
  ScriptedMachine s({ctrlUp});

  EXPECT_EQ(s.keyboard.WaitUntilStopped(), ScriptHost::ScriptEndStatus);
  // Wait 1 sees Ctrl held alone; the grey key comes a tick later, its four bytes over four
  // waits; Ctrl is released a tick after that.
  EXPECT_EQ(s.keyboard.deliveries,
            (std::vector<Delivery>{
                {0x1D, 0, 0}, {0xE0, 1, 1}, {0x48, 1, 2}, {0xE0, 1, 3}, {0xC8, 1, 4}, {0x9D, 2, 5}}));
  EXPECT_EQ(s.host.Ticks(), 2u);
}

TEST(ScriptHost, AnEmptyScriptStopsTheMachineAtTheFirstWait) {
  ScriptedMachine s({});
  EXPECT_EQ(s.keyboard.WaitUntilStopped(), 3);
  EXPECT_EQ(s.keyboard.waits, 0);
}

TEST(ScriptHost, TicksPassOnlyWhenTheScriptSaysSo) {
  ScriptedMachine s(Script("TICKS:5 \"a\""));
  EXPECT_EQ(s.keyboard.WaitUntilStopped(), 3);
  EXPECT_EQ(s.keyboard.deliveries, (std::vector<Delivery>{{0x1E, 5, 1}, {0x9E, 5, 2}}));
  EXPECT_EQ(s.m.TicksDelivered(), 5u);
}

TEST(ScriptHost, AHeldModifierIsNotPressedAgainForTheKeysAfterIt) {
  ScriptedMachine s(Script("+CTRL CTRL-A -CTRL"));
  EXPECT_EQ(s.keyboard.WaitUntilStopped(), 3);
  EXPECT_EQ(s.keyboard.Bytes(), (std::vector<uint8_t>{0x1D, 0x1E, 0x9E, 0x9D}));
  EXPECT_EQ(s.keyboard.deliveries[1].tick, 1u) << "a tick after Ctrl went down";
  EXPECT_EQ(s.keyboard.deliveries[3].tick, 1u) << "nothing synthesised, so no pause after A";
}

TEST(ScriptHost, SnapRunsWhenTheGuestWaitsAfterTheKeysBeforeIt) {
  std::vector<size_t> bytesAtSnap;
  ScriptedMachine* machine = nullptr;
  ScriptedMachine s(Script("\"a\" SNAP \"b\" SNAP"),
                    [&] { bytesAtSnap.push_back(machine->keyboard.deliveries.size()); });
  machine = &s;
  EXPECT_EQ(s.keyboard.WaitUntilStopped(), 3);
  EXPECT_EQ(bytesAtSnap, (std::vector<size_t>{2, 4})) << "each SNAP after the make and break before it";
}

TEST(ScriptHost, OnlyKeyWaitsConsumeTheScript) {
  ScriptedMachine s(Script("\"ab\""));
  s.m.WaitForKey();
  s.m.WaitForKey();
  ASSERT_EQ(s.keyboard.Bytes(), (std::vector<uint8_t>{0x1E, 0x9E}));
  for (int i = 0; i < 10; ++i) s.m.Poll();
  s.m.Delay(1000);
  EXPECT_EQ(s.keyboard.Bytes().size(), 2u) << "poll points and delays leave the script alone";
  EXPECT_EQ(s.m.TicksDelivered(), 0u) << "and a delay takes no virtual time";
  s.m.WaitForKey();
  EXPECT_EQ(s.keyboard.Bytes().back(), 0x30);
}

// A program that polls the shift flags and the keyboard, as the hot-key set-up does, on the
// machine's own BIOS: what it sees, state by state, until the script runs out.
std::vector<std::string> PollShiftFlagsAndKeys(std::string_view script) {
  constexpr uint8_t KeyboardService = 0x16, CheckKey = 0x01, ReadKey = 0x00;
  constexpr uint8_t ShiftBits = 0x0F;
  machine::Machine m;
  bios::InstallBios(m);
  ScriptHost host(Script(script));
  m.SetHost(&host);
  std::vector<std::string> seen;
  uint8_t lastFlags = 0;
  try {
    for (int polls = 0; polls < 100; ++polls) {
      machine::Registers r;
      r.ah(CheckKey);
      m.Interrupt(KeyboardService, r);
      uint8_t flags = m.memory().Byte(bios::bda::ShiftFlags) & ShiftBits;
      if (flags != lastFlags) seen.push_back("flags " + std::to_string(flags));
      lastFlags = flags;
      if (!r.Zero()) {
        r.ah(ReadKey);
        m.Interrupt(KeyboardService, r);
        seen.push_back("scan " + std::to_string(r.ah()));
      }
    }
  } catch (const machine::MachineStop&) {
  }
  return seen;
}

TEST(ScriptHost, APollingProgramSeesEveryShiftState) {
  struct Case {
    const char* script;
    std::vector<std::string> seen;
    const char* intent;
  };
  const std::vector<Case> cases = {
      {"+CTRL +LSHIFT -LSHIFT -CTRL",
       {"flags 4", "flags 6", "flags 4", "flags 0"},
       "MORVEL's hot key: Ctrl held, then left Shift pressed and released"},
      {"ALT-K", {"flags 8", "scan 37", "flags 0"}, "Alt-K: Alt held first, then the key (25h)"},
      {"\"Q\"", {"flags 2", "scan 16", "flags 0"}, "a capital letter: Shift held around Q (10h)"},
  };
  for (const Case& c : cases) EXPECT_EQ(PollShiftFlagsAndKeys(c.script), c.seen) << c.intent;
}

}  // namespace
}  // namespace host
