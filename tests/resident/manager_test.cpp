// The TSR manager's operations from a program's main: the hooks and their order, the timer
// patch, pop-up slots and hot keys, instance records and the query that finds them, and the
// refusals of GoResident; and where the kernel finds the critical-error flag.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>

#include "datasegment/manager_state.h"
#include "datasegment/morvel.h"
#include "resident/kernel/kernel.h"
#include "resident/manager/tsr_manager.h"
#include "resident_pc.h"
#include "test_programs.h"

namespace resident_test {
namespace {

using morvel::Morvel;

// A program on the manager: the start-ups, then the test's body.
dos::ProgramImage ManagerProgram(std::function<void(Morvel&)> body, const std::string& name = "MANAGER") {
  return rt::DeclareProgram<morvel::MorvelData, Morvel>(name, PopTestSizes, [body](Morvel& m) {
    resident::ManagerStart(m);
    resident::KernelStart(m, m.data().manager.kernel);
    resident::InstallManager(m);
    body(m);
  });
}

void RunManager(ResidentPc& pc, std::function<void(Morvel&)> body) {
  pc.Install("MANAGER.EXE", ManagerProgram(std::move(body)));
  pc.Exec("MANAGER.EXE");
}

FarPtr Procedure(Morvel& m) {
  return m.InstallRoutine([](Registers&) {});
}

TEST(TsrManager, WhereTheCriticalErrorFlagIs) {
  constexpr FarPtr InDos{0x0070, 0x019C};
  struct Case {
    const char* intent;
    uint16_t version;
    FarPtr inDos;
    bool set;
    FarPtr address;
    uint8_t known, dos3;
  };
  const Case cases[] = {
      {"below DOS 2 no address", 0x0114, InDos, false, {}, 1, 1},
      {"2.00: the byte after InDOS", 0x0200, InDos, true, {0x0070, 0x019D}, 1, 0},
      {"2.99 likewise", 0x0263, InDos, true, {0x0070, 0x019D}, 1, 0},
      {"3.00 with InDOS at 019Ch: the byte before", 0x0300, InDos, true, {0x0070, 0x019B}, 1, 1},
      {"3.00 with InDOS elsewhere: 01AAh below it", 0x0300, {0x0070, 0x0300}, true, {0x0070, 0x0156}, 1, 1},
      {"3.01: not located", 0x0301, InDos, true, InDos, 0, 1},
      {"3.09: not located", 0x0309, InDos, true, InDos, 0, 1},
      {"3.10: the byte before", 0x030A, InDos, true, {0x0070, 0x019B}, 1, 1},
      {"4.99: the byte before", 0x0463, InDos, true, {0x0070, 0x019B}, 1, 1},
      {"5.00: not located", 0x0500, InDos, true, InDos, 0, 1},
      {"7.10: not located", 0x070A, InDos, true, InDos, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    resident::CriticalErrorLocation where = resident::LocateCriticalError(c.version, c.inDos);
    EXPECT_EQ(where.set, c.set);
    if (!c.set) continue;
    EXPECT_EQ(where.address, c.address);
    EXPECT_EQ(where.known, c.known);
    EXPECT_EQ(where.dos3OrLater, c.dos3);
  }
}

TEST(TsrManager, DefinePopupRefusesWhatItCannotBind) {
  ResidentPc pc;
  RunManager(pc, [](Morvel& m) {
    FarPtr stack = resident::CurrentStack(m);
    struct Case {
      const char* intent;
      uint16_t hotkey;
      bool accepted;
    };
    const Case cases[] = {
        {"scan code 0", 0x0400, false},
        {"scan code 89 (59h), above the last", 0x0459, false},
        {"scan code 88 (58h), the last", 0x0458, true},
        {"left Shift with Ctrl", 0x042A, true},
        {"the same scan code again, even with another mask", 0x082A, false},
        {"a mask with lock bits: accepted, though it never matches", 0x4410, true},
        {"a fourth", 0x0011, true},
        {"a fifth", 0x0012, true},
        {"a sixth", 0x0013, true},
        {"a seventh", 0x0014, true},
        {"an eighth", 0x0015, true},
        {"a ninth: no free slot", 0x0016, false},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(resident::DefinePopup(m, c.hotkey, Procedure(m), stack), c.accepted) << c.intent;
    }
    resident::KernelBlock& b = resident::Kernel(m);
    EXPECT_EQ(b.hotkeySlot[0x58], 1) << "slots in order, the lowest first";
    EXPECT_EQ(b.hotkeySlot[0x2A], 2);
    EXPECT_EQ(b.hotkeyMask[0x2A], 0x04);
    EXPECT_EQ(b.hotkeySlot[0x16], 0);
    EXPECT_EQ(b.slots[1].stack, stack);
  });
}

TEST(TsrManager, RegisterInstanceFillsTheRecordAndTheRemoteSlot) {
  ResidentPc pc;
  RunManager(pc, [](Morvel& m) {
    ASSERT_TRUE(resident::DefinePopup(m, 0x042A, Procedure(m), resident::CurrentStack(m)));
    resident::RegisterInstance(m, "AnIdentityOfTwentyFiveChr", resident::RemoteUnloadProcAddress(m));
    resident::KernelBlock& b = resident::Kernel(m);
    const resident::InstanceRecord& record = b.instance;
    uint16_t segment = m.data().manager.kernel.kernelBlock.seg;
    FarPtr self{segment, uint16_t(offsetof(resident::KernelBlock, instance))};
    EXPECT_EQ(record.identity.view(), "AnIdentityOfTwentyFi") << "cut to 20 characters";
    EXPECT_EQ(record.name, self + 0x1A);
    EXPECT_EQ(record.reserved, 0x0400);
    EXPECT_EQ(record.kernelBlock, (FarPtr{segment, 0}));
    EXPECT_EQ(record.active, 1);
    EXPECT_TRUE(record.next.IsNull());
    EXPECT_EQ(record.remoteEntry, HandlerAddress(b, segment, resident::Handler::RemoteEntry));
    EXPECT_EQ(b.RemoteSlot, 2) << "the hot key took slot 1";
    EXPECT_EQ(resident::LocateInstances(m), self) << "its own hook answers";
    EXPECT_FALSE(resident::FindInstance(m, "AnIdentityOfTwentyFi").IsNull());
    EXPECT_TRUE(resident::FindInstance(m, "AnIdentityOfTwentyFiveChr").IsNull());
  });
}

TEST(TsrManager, FindInstanceComparesExactlyAlongTheList) {
  ResidentPc pc;
  PopTestLog older;
  pc.LoadResident("POPTEST.EXE", PopTest(older));  // registered as "PopTest"
  FarPtr olderRecord = pc.NewestRecord();
  RunManager(pc, [&](Morvel& m) {
    resident::RegisterInstance(m, "Morvel", {});
    FarPtr self = resident::LocateInstances(m);
    EXPECT_NE(self, olderRecord) << "the newest copy is the head";
    EXPECT_EQ(resident::Kernel(m).instance.next, olderRecord);
    EXPECT_EQ(m.memory().At<resident::InstanceRecord>(olderRecord).previous, self);
    struct Case {
      const char* identity;
      FarPtr found;
    };
    const Case cases[] = {
        {"Morvel", self}, {"PopTest", olderRecord}, {"morvel", {}}, {"MORVEL", {}},
        {"Morve", {}},    {"Morvel ", {}},          {"", {}},
    };
    for (const Case& c : cases)
      EXPECT_EQ(resident::FindInstance(m, c.identity), c.found) << '"' << c.identity << '"';
    EXPECT_TRUE(resident::IsInstalled(m, "PopTest"));
    EXPECT_FALSE(resident::IsInstalled(m, "poptest"));
  });
  EXPECT_EQ(pc.NewestRecord(), olderRecord) << "the ended copy unlinked itself";
  EXPECT_TRUE(pc.m.memory().At<resident::InstanceRecord>(olderRecord).previous.IsNull());
}

// A copy of some older program: it answers the query without ES:DI, and names its record in
// the inter-application area when asked the second way.
struct OldCopyData {
  uint8_t record[0x30];
};
using OldCopy = dos_test::TestProgram<OldCopyData>;

dos::ProgramImage OldCopyProgram(FarPtr& recordAddress) {
  return rt::DeclareProgram<OldCopyData, OldCopy>("OLDCOPY", SmallTsr, [&recordAddress](OldCopy& p) {
    Machine* mp = &p.machine();
    FarPtr previous = GetVector(*mp, 0x16);
    FarPtr record = p.AddressOf(p.data().record);
    recordAddress = record;
    FarPtr hook = p.InstallRoutine([mp, previous, record](Registers& r) {
      if (r.ax == 0xF0F0) {
        r.ax = 0x0F0F;
        r.es = r.di = 0;
      } else if (r.ax == 0xE0E0) {
        r.ax = 0x1F1F;
        mp->memory().SetFar({0x40, 0xF0}, record);
      } else {
        mp->CallHandler(previous, r);
      }
    });
    SetVector(*mp, 0x16, hook);
    KeepWholeBlock(p);
  });
}

TEST(TsrManager, LocateInstancesLeavesTheInterApplicationAreaAsItFoundIt) {
  constexpr FarPtr Left{0x1234, 0x5678};
  struct Case {
    const char* intent;
    bool oldCopy;
    bool registered;
  };
  const Case cases[] = {
      {"no copy answers", false, false},
      {"this copy answers", false, true},
      {"a copy answers through the area", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc;
    FarPtr oldRecord;
    if (c.oldCopy) {
      pc.LoadResident("OLDCOPY.EXE", OldCopyProgram(oldRecord));
    }
    RunManager(pc, [&](Morvel& m) {
      if (c.registered) resident::RegisterInstance(m, "Morvel", {});
      m.memory().SetFar({0x40, 0xF0}, Left);
      FarPtr head = resident::LocateInstances(m);
      EXPECT_EQ(m.memory().Far({0x40, 0xF0}), Left);
      if (c.oldCopy) {
        EXPECT_EQ(head, oldRecord);
      } else if (c.registered) {
        EXPECT_EQ(+head.seg, +m.data().manager.kernel.kernelBlock.seg);
      } else {
        EXPECT_TRUE(head.IsNull());
      }
    });
  }
}

TEST(TsrManager, TheKeyServiceHookAnswersBothQueriesOnlyWhileRegistered) {
  ResidentPc pc;
  RunManager(pc, [](Morvel& m) {
    auto& mem = m.memory();
    FarPtr self{m.data().manager.kernel.kernelBlock.seg, uint16_t(offsetof(resident::KernelBlock, instance))};
    auto ask = [&](uint16_t ax) { return CallInterrupt(m.machine(), 0x16, ax); };
    EXPECT_EQ(ask(0xF0F0).ax, 0xF0F0) << "not registered: the BIOS leaves it";
    EXPECT_EQ(ask(0xE0E0).ax, 0xE0E0);
    resident::RegisterInstance(m, "Morvel", {});
    resident::Kernel(m).instance.previous = {0x1234, 0x0010};
    Registers first = ask(0xF0F0);
    EXPECT_EQ(first.ax, 0x0F0F);
    EXPECT_EQ((FarPtr{first.es, first.di}), self);
    EXPECT_TRUE(resident::Kernel(m).instance.previous.IsNull())
        << "each answer clears the previous-record field";
    mem.SetFar({0x40, 0xF0}, {});
    resident::Kernel(m).instance.previous = {0x1234, 0x0010};
    EXPECT_EQ(ask(0xE0E0).ax, 0x1F1F);
    EXPECT_EQ(mem.Far({0x40, 0xF0}), self) << "the second way answers through the inter-application area";
    EXPECT_TRUE(resident::Kernel(m).instance.previous.IsNull());
    mem.SetFar({0x40, 0xF0}, {});
    resident::UnregisterInstance(m);
    EXPECT_EQ(ask(0xF0F0).ax, 0xF0F0);
  });
}

TEST(TsrManager, GoResidentRefusesAndLeavesTheProgramAsItWas) {
  struct Case {
    const char* intent;
    int paragraphsFromMin;  // relative to MinResidentParagraphs; INT16_MAX: above the maximum
    bool patchPending;
  };
  const Case cases[] = {
      {"fewer paragraphs than the program", -1, false},
      {"more than its block", INT16_MAX, false},
      {"the timer patch still pending", 320, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc;
    bool returned = false;
    RunManager(pc, [&](Morvel& m) {
      resident::EnablePopups(m);
      m.data().manager.TimerPatchPending = c.patchPending ? 1 : 0;
      FarPtr heapEnd = m.runtime().heap.end;
      int paragraphs = c.paragraphsFromMin == INT16_MAX
                           ? resident::MaxResidentParagraphs(m) + 1
                           : resident::MinResidentParagraphs(m) + c.paragraphsFromMin;
      resident::GoResident(m, uint16_t(paragraphs), 0, "", "", false);
      returned = true;
      EXPECT_EQ(m.runtime().heap.end, heapEnd);
      EXPECT_EQ(resident::Kernel(m).PopupsEnabled, 1);
      EXPECT_EQ(m.data().manager.Resident, 0);
      EXPECT_FALSE(resident::CanUnload(m)) << "not resident: nothing to unload";
    });
    EXPECT_TRUE(returned);
    EXPECT_TRUE(pc.VectorsIntoFreeMemory().empty());
  }
}

TEST(TsrManager, ASwappingStartWithoutRoomForItsSwapFilesReturns) {
  ResidentPc pc({}, [](dos::Settings& s) { s.driveBytes = 4096; });
  bool returned = false;
  RunManager(pc, [&](Morvel& m) {
    FarPtr heapEnd = m.runtime().heap.end;
    resident::GoResident(m, uint16_t(resident::MinResidentParagraphs(m) + 320), 0, "C:\\MRVSWP1.$$$",
                         "C:\\MRVSWP2.$$$", true);
    returned = true;
    EXPECT_EQ(m.runtime().heap.end, heapEnd);
    EXPECT_EQ(m.data().manager.SwapMode, 1) << "swap mode stays as set";
    EXPECT_EQ(m.data().manager.Resident, 0);
  });
  EXPECT_TRUE(returned);
}

// Resident before the program: answers the free-space function for drive C: with the bytes the
// test chooses (as sectors per cluster 1, bytes per sector 16 and a cluster count), and keeps
// the drives asked for; every other call goes on to DOS.
struct FreeSpaceLog {
  uint32_t freeBytes = 0;  // a multiple of 16
  std::vector<uint8_t> drivesAsked;
};

dos::ProgramImage FreeSpaceAnswer(FreeSpaceLog& log) {
  return rt::DeclareProgram<ChainData, Chaining>("FREESPC", SmallTsr, [&log](Chaining& p) {
    Machine* mp = &p.machine();
    uint16_t ds = p.dataSegment();
    p.data().previous = GetVector(*mp, 0x21);
    FarPtr hook = p.InstallRoutine([mp, ds, &log](Registers& r) {
      if (r.ah() == 0x36) {
        log.drivesAsked.push_back(r.dl());
        if (r.dl() == 3) {
          r.ax = 1;
          r.cx = 16;
          r.bx = uint16_t(log.freeBytes / 16);
          r.dx = 0xFFFF;
          return;
        }
      }
      mp->CallHandler(Chaining(*mp, ds).data().previous, r);
    });
    SetVector(*mp, 0x21, hook);
    KeepWholeBlock(p);
  });
}

TEST(TsrManager, SwapFilesNeedMoreFreeSpaceThanTwiceTheSwapArea) {
  struct Case {
    const char* intent;
    const char* file1;
    const char* file2;
    int spareBytes;  // free space on C: beyond twice the SwapArea
    bool resident;
  };
  const Case cases[] = {
      {"exactly twice the size: not enough", "C:\\MRVSWP1.$$$", "C:\\MRVSWP2.$$$", 0, false},
      {"16 bytes more: enough", "C:\\MRVSWP1.$$$", "C:\\MRVSWP2.$$$", 16, true},
      {"no drive, the current drive's space: exactly twice, not enough", "MRVSWP1.$$$", "MRVSWP2.$$$", 0,
       false},
      {"no drive, the current drive's space: 16 bytes more, enough", "MRVSWP1.$$$", "MRVSWP2.$$$", 16, true},
      {"a drive letter names the drive asked: a:, which has none", "a:\\MRVSWP1.$$$", "a:\\MRVSWP2.$$$", 16,
       false},
  };
  constexpr uint16_t Paragraphs = 0x400;  // above the program's minimum, so a 16 KB SwapArea or more
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc;
    FreeSpaceLog space;
    pc.LoadResident("FREESPC.EXE", FreeSpaceAnswer(space));
    bool returned = false;
    uint32_t swapSize = 0;
    pc.Install("MANAGER.EXE", ManagerProgram([&](Morvel& m) {
                 uint16_t paragraphs = uint16_t(resident::MinResidentParagraphs(m) + Paragraphs);
                 swapSize = uint32_t(FarPtr{uint16_t(m.psp() + paragraphs), 0}.Linear() -
                                     m.data().manager.kernel.swapAreaStart.Linear());
                 ASSERT_EQ(swapSize % 8, 0u)
                     << "twice the size is a whole number of the answer's 16-byte clusters";
                 space.freeBytes = 2 * swapSize + uint32_t(c.spareBytes);
                 ASSERT_LT(space.freeBytes / 16, 0x10000u);
                 resident::GoResident(m, paragraphs, 0, c.file1, c.file2, true);
                 returned = true;
                 EXPECT_EQ(uint32_t(resident::Kernel(m).SwapSize), swapSize);
                 EXPECT_EQ(m.data().manager.Resident, 0);
               }));
    dos::ExecResult r = pc.Exec("MANAGER.EXE");
    EXPECT_EQ(r.type == dos::ExitType::Resident, c.resident);
    EXPECT_EQ(returned, !c.resident);
    const uint8_t asked = c.file1[1] == ':' ? uint8_t(std::toupper(uint8_t(c.file1[0])) - 'A' + 1) : 3;
    EXPECT_EQ(space.drivesAsked, std::vector<uint8_t>{asked});
    EXPECT_EQ(std::filesystem::exists(pc.folder.path() / "MRVSWP1.$$$"), c.resident);
    if (c.resident) {
      EXPECT_EQ(std::filesystem::file_size(pc.folder.path() / "MRVSWP1.$$$"), swapSize);
    }
  }
}

// INT 21h watched from before the program: the vectors set through function 25h, in order.
using Spy = dos_test::TestProgram<ChainData>;

dos::ProgramImage SetVectorSpy(std::vector<uint8_t>& set, bool& watching) {
  return rt::DeclareProgram<ChainData, Spy>("SPY", SmallTsr, [&set, &watching](Spy& p) {
    Machine* mp = &p.machine();
    uint16_t ds = p.dataSegment();
    p.data().previous = GetVector(*mp, 0x21);
    FarPtr hook = p.InstallRoutine([mp, ds, &set, &watching](Registers& r) {
      if (watching && r.ah() == 0x25) set.push_back(r.al());
      mp->CallHandler(Spy(*mp, ds).data().previous, r);
    });
    SetVector(*mp, 0x21, hook);
    KeepWholeBlock(p);
  });
}

TEST(TsrManager, TheHooksAreMadeInTheirOrderAndTakenOutAtTheEnd) {
  struct Case {
    const char* intent;
    uint8_t dosMajor;
    std::vector<uint8_t> made;
  };
  const Case cases[] = {
      {"DOS 5", 5, {0x05, 0x08, 0x09, 0x13, 0x16, 0x25, 0x26, 0x28}},
      {"DOS 10 wraps video, serial and printer too",
       10,
       {0x05, 0x08, 0x09, 0x13, 0x16, 0x25, 0x26, 0x28, 0x10, 0x14, 0x17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc({}, [&](dos::Settings& s) { s.versionMajor = c.dosMajor; });
    std::vector<uint8_t> set;
    bool watching = false;
    pc.LoadResident("SPY.EXE", SetVectorSpy(set, watching));
    std::array<FarPtr, 256> before{};
    for (int n = 0; n < 256; ++n) before[n] = pc.m.Vector(uint8_t(n));
    std::vector<uint8_t> madeByInstall;
    pc.Install("MANAGER.EXE",
               rt::DeclareProgram<morvel::MorvelData, Morvel>("MANAGER", PopTestSizes, [&](Morvel& m) {
                 resident::ManagerStart(m);
                 resident::KernelStart(m, m.data().manager.kernel);
                 watching = true;
                 resident::InstallManager(m);
                 watching = false;
                 madeByInstall = set;
                 resident::KernelBlock& b = resident::Kernel(m);
                 for (uint8_t n : c.made)
                   EXPECT_EQ(+m.machine().Vector(n).seg, +m.data().manager.kernel.kernelBlock.seg) << int(n);
                 EXPECT_EQ(b.hooks[0].interrupt, 0x05);
                 EXPECT_EQ(b.hooks[6].interrupt, 0x16);
                 EXPECT_EQ(b.hooks[10].interrupt, 0x28);
                 EXPECT_FALSE(b.hooks[11].inUse) << "records 12 to 15 stay free";
                 watching = true;  // the end of the run
               }));
    pc.Exec("MANAGER.EXE");
    EXPECT_EQ(madeByInstall, c.made);
    for (int n = 0; n < 256; ++n)
      EXPECT_EQ(pc.m.Vector(uint8_t(n)), before[n]) << "INT " << n << " after the run";
    EXPECT_TRUE(pc.VectorsIntoFreeMemory().empty());
  }
}

TEST(TsrManager, AHookThatCannotBeMadeEndsTheProgramWithItsHooksTakenOut) {
  ResidentPc pc;
  std::array<FarPtr, 256> before{};
  for (int n = 0; n < 256; ++n) before[n] = pc.m.Vector(uint8_t(n));
  bool wentOn = false;
  pc.Install("MANAGER.EXE",
             rt::DeclareProgram<morvel::MorvelData, Morvel>("MANAGER", PopTestSizes, [&](Morvel& m) {
               resident::ManagerStart(m);
               resident::KernelStart(m, m.data().manager.kernel);
               // Record 5 (INT 13h) already taken: the hooks of records 1 to 3 are made, then it fails.
               resident::HookRecord& taken = resident::Kernel(m).hooks[4];
               taken = {0x13, m.machine().Vector(0x13), m.machine().Vector(0x13), 1};
               resident::InstallManager(m);
               wentOn = true;
             }));
  dos::ExecResult result = pc.Exec("MANAGER.EXE");
  EXPECT_FALSE(wentOn);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(pc.Text().find("Unable to install TSR manager"), std::string::npos) << pc.Text();
  for (int n = 0; n < 256; ++n) EXPECT_EQ(pc.m.Vector(uint8_t(n)), before[n]) << "INT " << n;
}

// A timer handler of the kind the patch is for, in memory of its own: the signature before its
// entry, and the compare-and-jump somewhere after it.
TEST(TsrManager, TheTimerPatch) {
  constexpr uint16_t Handler = 0xD000;
  constexpr uint16_t Entry = 0x0100;
  struct Case {
    const char* intent;
    std::vector<uint8_t> before;                                  // the bytes ending at the entry
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> code;  // offsets after the entry
    bool pending;
    std::vector<uint16_t> patched;  // offsets after the entry that read EBh afterwards
  };
  const std::vector<uint8_t> Signed = {0x90, 'S', 'K', 'B', 'I'};
  const std::vector<uint8_t> Sequence = {0x8C, 0xCB, 0x3B, 0xC3, 0x74};
  const Case cases[] = {
      {"no signature: nothing to do", {0x90, 0, 0, 0, 0}, {{8, Sequence}}, false, {}},
      {"a far return before the signature: not that handler",
       {0xCB, 'S', 'K', 'B', 'I'},
       {{8, Sequence}},
       false,
       {}},
      {"the conditional jump made unconditional", Signed, {{8, Sequence}}, false, {12}},
      {"one already unconditional counts as patched",
       Signed,
       {{8, {0x8C, 0xCB, 0x3B, 0xC3, 0xEB}}},
       false,
       {12}},
      {"another jump: pending, and going resident refused",
       Signed,
       {{8, {0x8C, 0xCB, 0x3B, 0xC3, 0x75}}},
       true,
       {}},
      {"the scan goes on after the first patch", Signed, {{8, Sequence}, {20, Sequence}}, false, {12, 24}},
      {"beyond 100 steps: not found", Signed, {{120, Sequence}}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc;
    auto& mem = pc.m.memory();
    mem.Fill(FarPtr{Handler, 0}.Linear(), 0x400, 0x90);
    for (size_t i = 0; i < c.before.size(); ++i)
      mem.SetByte({Handler, uint16_t(Entry - c.before.size() + i)}, c.before[i]);
    FarPtr bios = pc.m.Vector(0x08);
    pc.m.InstallRoutine({Handler, Entry}, [&pc, bios](Registers& r) { pc.m.CallHandler(bios, r); });
    for (const auto& [at, bytes] : c.code) {
      for (size_t i = 0; i < bytes.size(); ++i) mem.SetByte({Handler, uint16_t(Entry + at + i)}, bytes[i]);
    }
    pc.m.SetVector(0x08, {Handler, Entry});
    uint8_t pending = 0xFF;
    bool wentOn = false;
    RunManager(pc, [&](Morvel& m) {
      pending = m.data().manager.TimerPatchPending;
      resident::GoResident(m, uint16_t(resident::MinResidentParagraphs(m) + 320), 0, "", "", false);
      wentOn = true;  // only when refused
    });
    EXPECT_EQ(pending, c.pending ? 1 : 0);
    EXPECT_EQ(wentOn, c.pending) << "resident unless the patch is pending";
    for (const auto& [at, bytes] : c.code) {
      uint16_t jump = uint16_t(at + 4);
      bool expected = std::find(c.patched.begin(), c.patched.end(), jump) != c.patched.end();
      EXPECT_EQ(mem.Byte({Handler, uint16_t(Entry + jump)}) == 0xEB, expected || bytes[4] == 0xEB) << at;
    }
  }
}

TEST(TsrManager, TheSnapshotOfTheVectorTable) {
  ResidentPc pc;
  RunManager(pc, [](Morvel& m) {
    Machine& mach = m.machine();
    uint16_t segment = m.data().manager.kernel.kernelBlock.seg;
    resident::KernelBlock& b = resident::Kernel(m);
    resident::SaveIvt(mach, segment);
    FarPtr int60 = mach.Vector(0x60);
    mach.SetVector(0x60, {0x1111, 0x2222});
    resident::ExchangeIvt(mach, segment);
    EXPECT_EQ(mach.Vector(0x60), int60) << "the saved table is live";
    EXPECT_EQ(b.IvtSnapshot[0x60], (FarPtr{0x1111, 0x2222})) << "and the other waits";
    EXPECT_TRUE(mach.InterruptsEnabled());
    resident::RestoreHooksInSnapshot(m);
    for (const resident::HookRecord& h : b.hooks) {
      if (h.inUse) {
        EXPECT_EQ(b.IvtSnapshot[h.interrupt], h.previous) << int(h.interrupt);
      }
    }
    resident::ExchangeIvt(mach, segment);  // the live table back as it was
    mach.SetVector(0x60, int60);
  });
}

}  // namespace
}  // namespace resident_test
