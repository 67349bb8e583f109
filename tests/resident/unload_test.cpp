// MORVEL -r for a swapping copy whose image cannot be brought in any more (its swap file
// deleted, its expanded memory refusing to map): the kept part unloads the copy by itself, so
// that its memory, its vectors and its store all go back, unless another program hooked one of
// its interrupts after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/drivers/ems.h"
#include "resident_pc.h"
#include "test_programs.h"

namespace resident_test {
namespace {

// --- NOMAPEMS: resident before MORVEL; while armed, the expanded memory manager refuses every
// mapping, so that no exchange with the store can start.
struct NoMapLog {
  bool armed = false;
  int refused = 0;
};

dos::ProgramImage NoMapEms(NoMapLog& log) {
  return rt::DeclareProgram<ChainData, Chaining>("NOMAPEMS", SmallTsr, [&log](Chaining& p) {
    Machine* mp = &p.machine();
    uint16_t ds = p.dataSegment();
    p.data().previous = GetVector(*mp, 0x67);
    FarPtr hook = p.InstallRoutine([mp, ds, &log](Registers& r) {
      if (log.armed && r.ah() == 0x44) {
        ++log.refused;
        r.ah(0x8A);  // logical page out of range
        return;
      }
      mp->CallHandler(Chaining(*mp, ds).data().previous, r);
    });
    SetVector(*mp, 0x67, hook);
    KeepWholeBlock(p);
  });
}

bool FileThere(ResidentPc& pc, const char* name) {
  return std::filesystem::exists(pc.folder.path() / name);
}

enum class Lost { SwapFileDeleted, EmsRefusesToMap };

TEST(UnloadWithoutTheImage, TheKeptPartUnloadsTheCopy) {
  struct Case {
    const char* intent;
    Lost lost;
    bool hookedAfter;  // a program hooked INT 09h after MORVEL
    bool unloads;
  };
  const Case cases[] = {
      {"swap file 1 deleted while resident", Lost::SwapFileDeleted, false, true},
      {"the expanded memory manager stopped mapping at a pop-up", Lost::EmsRefusesToMap, false, true},
      {"swap file 1 deleted, and a program hooked the keyboard after MORVEL", Lost::SwapFileDeleted, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    machine::Config config;
    if (c.lost == Lost::EmsRefusesToMap) config.emsKb = 2048;
    ResidentPc pc(config);
    NoMapLog noMap;
    if (c.lost == Lost::EmsRefusesToMap) pc.LoadResident("NOMAPEMS.EXE", NoMapEms(noMap));
    pc.WriteFile("COMEVENT", OneEventFile());
    ASSERT_EQ(pc.Exec("MORVEL.EXE", "-s").type, dos::ExitType::Resident) << pc.Text();
    uint16_t kernel = pc.KernelSegment();
    const resident::KernelBlock& b = pc.KernelAt(kernel);
    ASSERT_EQ(b.swapModes & resident::swap_mode::Ems,
              c.lost == Lost::EmsRefusesToMap ? resident::swap_mode::Ems : 0);
    if (c.hookedAfter) pc.LoadResident("HOOK09.EXE", HookingTsr("HOOK09", 0x09));

    if (c.lost == Lost::SwapFileDeleted) {
      ASSERT_TRUE(std::filesystem::remove(pc.folder.path() / "MRVSWP1.$$$"));
      pc.WriteFile("MRVSWP2.$$$", "left behind by an exchange cut short");
    } else {
      // A pop-up whose exchange could not start: every later one is refused with a beep.
      WaiterLog log;
      pc.Install("WAITER.EXE", Waiter(log));
      bool shown = true;
      pc.host.Then([&](Machine&) { noMap.armed = true; })
          .Hotkey()
          .Ticks(2)
          .Then([&](Machine&) {
            shown = pc.ShowsMorvel();
            noMap.armed = false;
          })
          .Keys(AKey);
      pc.Exec("WAITER.EXE");
      ASSERT_FALSE(shown);
      ASSERT_GT(noMap.refused, 0);
      ASSERT_EQ(+b.SwapError, 4);
    }
    pc.Shell("cls");

    dos::ExecResult unload = pc.Exec("MORVEL.EXE", "-r");
    EXPECT_EQ(unload.type, dos::ExitType::Normal);
    EXPECT_EQ(unload.exitCode, 0);
    EXPECT_TRUE(pc.VectorsIntoFreeMemory().empty());
    if (!c.unloads) {
      EXPECT_NE(pc.Text().find("Unable to unload MORVEL...."), std::string::npos) << pc.Text();
      EXPECT_FALSE(pc.NewestRecord().IsNull()) << "still registered";
      EXPECT_EQ(pc.KernelSegment(), kernel);
      EXPECT_EQ(pc.BlocksOwnedBy("MORVEL"), 2) << "its environment and its kept part";
      EXPECT_EQ(b.PopupsEnabled, 1);
      for (const resident::HookRecord& h : b.hooks) {
        if (h.interrupt != 0) {
          EXPECT_EQ(h.inUse, 1) << "INT " << int(h.interrupt) << " still hooked";
        }
      }
      EXPECT_EQ(pc.Exec("MORVEL.EXE", "-s").type, dos::ExitType::Normal) << "a second copy is refused";
      continue;
    }
    EXPECT_NE(pc.Text().find("MORVEL Unloaded"), std::string::npos) << pc.Text();
    EXPECT_TRUE(pc.NewestRecord().IsNull()) << "no copy answers the instance query";
    EXPECT_EQ(pc.BlocksOwnedBy("MORVEL"), 0) << "MEM lists no block of MORVEL";
    EXPECT_FALSE(FileThere(pc, "MRVSWP1.$$$"));
    EXPECT_FALSE(FileThere(pc, "MRVSWP2.$$$")) << "the other swap file goes too";
    const drivers::EmsBlock& ems = drivers::EmsState(pc.m.memory());
    for (int h = 1; h < drivers::EmsHandles; ++h) EXPECT_EQ(ems.handles[h].inUse, 0) << "EMS handle " << h;

    // The machine is MORVEL's to install again, and the new copy pops up.
    pc.Shell("cls");
    ASSERT_EQ(pc.Exec("MORVEL.EXE", "-s").type, dos::ExitType::Resident) << pc.Text();
    WaiterLog log;
    pc.Install("WAITER.EXE", Waiter(log));
    bool shown = false;
    pc.host.Hotkey().Then([&](Machine&) { shown = pc.ShowsMorvel(); }).Keys(EscKey).Keys(AKey);
    EXPECT_EQ(pc.Exec("WAITER.EXE").exitCode, WaiterExitCode);
    EXPECT_TRUE(shown);
  }
}

}  // namespace
}  // namespace resident_test
