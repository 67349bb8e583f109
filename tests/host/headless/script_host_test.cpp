#include "host/headless/script_host.h"

#include <gtest/gtest.h>

#include "host/keyboard_recorder.h"
#include "platform/bios/bda.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_fixture.h"
#include "platform/shell/shell.h"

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

// DOS and its command interpreter on the machine, with `program` as C:\NAME.EXE, run from the
// prompt as the script types; the machine's exit status. The host is taken off the machine after.
int RunAtThePrompt(machine::Machine& m, const dos_test::TempFolder& drive, const dos::ProgramImage& program) {
  int status;
  {
    dos::Dos dos(m, {.driveC = drive.path(), .date = {1994, 3, 15}});
    shell::Install(dos);
    dos.InstallProgram("C:\\" + program.name + ".EXE", program);
    try {
      status = shell::Run(dos, "");
    } catch (const machine::MachineStop& stop) {
      status = stop.exitStatus;
    }
  }
  m.SetHost(nullptr);
  return status;
}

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
  EXPECT_EQ(s.m.TicksPassed(), 2u);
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

// A key is typed when the program asks for one: a program that is busy (it polls, a DOS file
// service polls, it delays) does not take keys meant for the dialog it shows next. (Before
// virtual time, no poll point but a wait read the script at all.)
TEST(ScriptHost, KeysWaitForTheProgramToAskUnlessTimeWasGiven) {
  ScriptedMachine s(Script("\"ab\""));
  s.m.WaitForKey();
  s.m.WaitForKey();
  ASSERT_EQ(s.keyboard.Bytes(), (std::vector<uint8_t>{0x1E, 0x9E}));
  for (int i = 0; i < 10; ++i) s.m.Poll();
  s.m.Delay(1000);
  EXPECT_EQ(s.keyboard.Bytes().size(), 2u) << "poll points and delays leave the next key alone";
  EXPECT_EQ(s.m.TicksDelivered(), 18u) << "but a delay takes its time";
  s.m.WaitForKey();
  EXPECT_EQ(s.keyboard.Bytes().back(), 0x30);
}

// A busy program that only polls: what it sees, poll by poll, until it waits for a key.
struct BusyRun {
  std::vector<Delivery> atPolls;  // what arrived while it was busy
  uint64_t ticksAtPolls = 0;
  size_t snapsAtPolls = 0;
  std::vector<uint8_t> atWaits;  // what the waits after brought
  size_t snaps = 0;
  int status = 0;
};

BusyRun PollThenWait(std::string_view script, int polls) {
  BusyRun run;
  ScriptedMachine s(Script(script), [&] { ++run.snaps; });
  for (int i = 0; i < polls; ++i) s.m.Poll();
  run.atPolls = s.keyboard.deliveries;
  run.ticksAtPolls = s.m.TicksDelivered();
  run.snapsAtPolls = run.snaps;
  run.status = s.keyboard.WaitUntilStopped();
  for (size_t i = run.atPolls.size(); i < s.keyboard.deliveries.size(); ++i) {
    run.atWaits.push_back(s.keyboard.deliveries[i].byte);
  }
  return run;
}

TEST(ScriptHost, ABusyProgramSeesTicksAndTheKeysTypedAfterThem) {
  struct Case {
    const char* intent;
    const char* script;
    uint64_t ticks;                // delivered at the busy program's polls
    std::vector<uint8_t> atPolls;  // scan codes delivered there
    std::vector<uint8_t> atWaits;  // and at the waits after
  };
  const std::vector<Case> cases = {
      {"ticks, then a key typed while it works", "TICKS:3 \"k\"", 3, {0x25, 0xA5}, {}},
      {"the hot key as a chord of modifiers, over a working program: a tick after each change",
       "TICKS:1 +CTRL +LSHIFT -LSHIFT -CTRL",
       4,
       {0x1D, 0x2A, 0xAA, 0x9D},
       {}},
      {"a SNAP waits for the program to wait, and so does what follows it",
       "TICKS:2 \"a\" SNAP \"b\"",
       2,
       {0x1E, 0x9E},
       {0x30, 0xB0}},
      {"later ticks are taken while it works too", "TICKS:1 \"a\" TICKS:4", 5, {0x1E, 0x9E}, {}},
      {"keys with no time before them wait for the program to ask", "\"a\" TICKS:3", 0, {}, {0x1E, 0x9E}},
      {"a SNAP first: nothing until the program waits", "SNAP TICKS:3", 0, {}, {}},
  };
  for (const Case& c : cases) {
    BusyRun run = PollThenWait(c.script, 100);
    std::vector<uint8_t> atPolls;
    for (const Delivery& d : run.atPolls) {
      atPolls.push_back(d.byte);
      EXPECT_EQ(d.wait, 0) << c.intent << ": delivered before any wait";
    }
    EXPECT_EQ(run.ticksAtPolls, c.ticks) << c.intent;
    EXPECT_EQ(atPolls, c.atPolls) << c.intent;
    EXPECT_EQ(run.atWaits, c.atWaits) << c.intent;
    EXPECT_EQ(run.snapsAtPolls, 0u) << c.intent << ": the screen is printed only in a wait";
    EXPECT_EQ(run.status, ScriptHost::ScriptEndStatus) << c.intent << ": only a wait ends the script";
  }
}

// Typed at a busy program, a key goes one scan code group per poll point, and a change of the
// shift state lasts as many polls as a polling program is given for it.
TEST(ScriptHost, KeysTypedAtABusyProgramArriveOneGroupPerPollWithTheirPauses) {
  BusyRun run = PollThenWait("TICKS:1 ALT-K", 100);
  ASSERT_EQ(run.atPolls.size(), 4u);
  EXPECT_EQ(run.atPolls[0].byte, 0x38) << "Alt down";
  EXPECT_EQ(run.atPolls[1].byte, 0x25) << "K";
  EXPECT_EQ(run.atPolls[1].tick, run.atPolls[0].tick + 1) << "a tick after Alt went down";
  EXPECT_EQ(run.atPolls[3].byte, 0xB8) << "Alt up";
}

// Once the program asks for a key again with nothing queued, its waits take the script, as
// before the busy spell.
TEST(ScriptHost, AWaitEndsTypingAhead) {
  ScriptedMachine s(Script("TICKS:1 \"a\" \"b\" \"c\""));
  for (int i = 0; i < 3; ++i) s.m.Poll();
  ASSERT_EQ(s.keyboard.Bytes(), (std::vector<uint8_t>{0x1E, 0x9E})) << "typed while it works";
  s.m.WaitForKey();
  EXPECT_EQ(s.keyboard.Bytes().back(), 0x30) << "the wait takes the next key";
  for (int i = 0; i < 10; ++i) s.m.Poll();
  EXPECT_EQ(s.keyboard.Bytes(), (std::vector<uint8_t>{0x1E, 0x9E, 0x30, 0xB0}))
      << "the rest of that key, already sent, arrives; the key after it waits for the program to ask";
  s.m.WaitForKey();
  EXPECT_EQ(s.keyboard.Bytes().back(), 0x2E);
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

namespace host {
namespace {

// On the whole machine: a program that computes, polling now and then, started at the prompt,
// gets the script's ticks as timer interrupts and its key through the BIOS while it works.
TEST(ScriptHost, AProgramThatComputesOnDosSeesTheScriptsTicksAndKey) {
  constexpr machine::FarPtr BufferHead{0x0040, 0x001A}, BufferTail{0x0040, 0x001C};
  dos_test::TempFolder drive;
  machine::Machine m;
  bios::InstallBios(m);
  ScriptHost host(Script("\"compute\" ENTER TICKS:5 \"k\""));
  m.SetHost(&host);
  uint16_t key = 0;
  uint32_t ticksBeforeKey = 0;
  int polls = 0;
  dos::ProgramImage compute;
  compute.name = "COMPUTE";
  compute.codeBytes = compute.dataBytes = compute.stackBytes = 0x100;
  compute.entry = [&](machine::Machine& pc, const dos::LoadedProgram&) {
    auto& mem = pc.memory();
    while (mem.Word(BufferHead) == mem.Word(BufferTail) && polls < 1000) {
      ++polls;  // a stretch of work, then a look at the machine
      ticksBeforeKey = mem.Dword(bios::bda::TimerTicks);
      pc.Poll();
    }
    machine::Registers r;
    r.ah(0x00);
    pc.Interrupt(0x16, r);
    key = r.ax;
  };
  int status = RunAtThePrompt(m, drive, compute);
  EXPECT_EQ(status, ScriptHost::ScriptEndStatus) << "the script ends at the prompt after the program";
  EXPECT_EQ(key, 0x256B) << "k, typed while it computed";
  EXPECT_EQ(ticksBeforeKey, 5u) << "the ticks before it";
  EXPECT_LT(polls, 10) << "each at one of its polls";
}

// A program that works on files, through DOS alone, started at the prompt: the script's ticks
// reach it while DOS is busy, but the key after them waits for it to ask. A file service takes
// no virtual time, so a key typed at each would run as far ahead as the program makes calls (a
// resident copy's exchange with its swap files makes dozens, one with expanded memory none).
TEST(ScriptHost, ADosFileServiceGetsTheTicksButTheKeysAfterThemWaitForTheProgram) {
  constexpr machine::FarPtr BufferHead{0x0040, 0x001A}, BufferTail{0x0040, 0x001C};
  constexpr uint8_t FreeSpace = 0x36, DriveC = 3;
  constexpr int Calls = 50;
  dos_test::TempFolder drive;
  machine::Machine m;
  bios::InstallBios(m);
  ScriptHost host(Script("\"files\" ENTER TICKS:5 \"k\""));
  m.SetHost(&host);
  uint16_t key = 0;
  uint32_t ticksAfterCalls = 0;
  int callsWithAKeyWaiting = 0;
  dos::ProgramImage files;
  files.name = "FILES";
  files.codeBytes = files.dataBytes = files.stackBytes = 0x100;
  files.entry = [&](machine::Machine& pc, const dos::LoadedProgram&) {
    auto& mem = pc.memory();
    for (int i = 0; i < Calls; ++i) {
      machine::Registers r;
      r.ah(FreeSpace);
      r.dl(DriveC);
      pc.Interrupt(dos::DosInt, r);
      if (mem.Word(BufferHead) != mem.Word(BufferTail)) ++callsWithAKeyWaiting;
    }
    ticksAfterCalls = mem.Dword(bios::bda::TimerTicks);
    machine::Registers r;
    r.ah(0x00);
    pc.Interrupt(0x16, r);
    key = r.ax;
  };
  int status = RunAtThePrompt(m, drive, files);
  EXPECT_EQ(status, ScriptHost::ScriptEndStatus) << "the script ends at the prompt after the program";
  EXPECT_EQ(ticksAfterCalls, 5u) << "the ticks reached it while DOS worked";
  EXPECT_EQ(callsWithAKeyWaiting, 0) << "no key was typed at DOS's poll points";
  EXPECT_EQ(key, 0x256B) << "k, typed when it asked";
}

}  // namespace
}  // namespace host
