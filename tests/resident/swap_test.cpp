// MORVEL resident as a swapping TSR (morvel -s): the store it chooses, the exchange of its
// image with a program that fills all the memory it gets, the swap files, an expanded-memory
// manager that stops mapping, and what an unload leaves.
#include <gtest/gtest.h>

#include <iostream>

#include "platform/drivers/ems.h"
#include "platform/drivers/xms.h"
#include "resident_pc.h"
#include "test_programs.h"

namespace resident_test {
namespace {

uint8_t Pattern(uint32_t linear) { return uint8_t(linear * 31 + (linear >> 9) + 0x5A); }

// --- FILLER: fills its heap and every block DOS still gives it with the pattern, sets a vector
// of its own, and waits for keys until it reads the A key.
struct FillerLog {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // linear [from, to)
  bool done = false;
};
constexpr FarPtr FillerVector{0x1234, 0x5678};

dos::ProgramImage Filler(FillerLog& log) {
  return rt::DeclareProgram<dos_test::NoData, Plain>("FILLER", {}, [&log](Plain& p) {
    Machine& m = p.machine();
    SetVector(m, 0x60, FillerVector);
    auto fill = [&](uint32_t from, uint32_t to) {
      for (uint32_t a = from; a < to; ++a) m.memory().SetByte(FarPtr::FromLinear(a), Pattern(a));
      log.ranges.push_back({from, to});
    };
    fill(FarPtr{p.runtime().process.heapSegment, 0}.Linear(), FarPtr{p.runtime().process.blockEnd, 0}.Linear());
    Registers most;
    most.ah(0x48);
    most.bx = 0xFFFF;
    most = Dos(m, most);
    if (most.bx != 0) {
      Registers take;
      take.ah(0x48);
      take.bx = most.bx;
      take = Dos(m, take);
      if (!take.Carry()) fill(FarPtr{take.ax, 0}.Linear(), FarPtr{uint16_t(take.ax + most.bx), 0}.Linear());
    }
    for (;;) {
      Registers k;
      k.ah(0x00);
      m.Interrupt(0x16, k);
      if ((k.ax >> 8) == 0x1E) break;
    }
    log.done = true;
    rt::Halt(p, 0);
  });
}

// What the filler owns: its bytes and the whole vector table.
std::vector<uint8_t> FillerWorld(const Machine& m, const FillerLog& log) {
  std::vector<uint8_t> bytes(m.memory().Data(0, 1024), m.memory().Data(0, 1024) + 1024);
  for (auto [from, to] : log.ranges) {
    const uint8_t* at = m.memory().Data(from, to - from);
    bytes.insert(bytes.end(), at, at + (to - from));
  }
  return bytes;
}

// --- FLAKYEMS: resident before MORVEL, it passes every INT 67h call on, but refuses to map
// logical pages from a given one on while the test arms it.
struct FlakyLog {
  bool armed = false;
  uint16_t failFrom = 0;
  int refused = 0;
};
using Flaky = dos_test::TestProgram<ChainData>;

dos::ProgramImage FlakyEms(FlakyLog& log) {
  return rt::DeclareProgram<ChainData, Flaky>("FLAKYEMS", SmallTsr, [&log](Flaky& p) {
    Machine* mp = &p.machine();
    uint16_t ds = p.dataSegment();
    p.data().previous = GetVector(*mp, 0x67);
    FarPtr hook = p.InstallRoutine([mp, ds, &log](Registers& r) {
      if (log.armed && r.ah() == 0x44 && r.bx >= log.failFrom && r.bx != 0xFFFF) {
        ++log.refused;
        r.ah(0x8A);
        return;
      }
      mp->CallHandler(Flaky(*mp, ds).data().previous, r);
    });
    SetVector(*mp, 0x67, hook);
    KeepWholeBlock(p);
  });
}

machine::Config Memory(uint16_t emsKb, uint16_t xmsKb) {
  machine::Config c;
  c.emsKb = emsKb;
  c.xmsKb = xmsKb;
  return c;
}

// MORVEL installed swapping; false when it did not stay.
bool InstallSwapping(ResidentPc& pc) {
  pc.WriteFile("COMEVENT", OneEventFile());
  return pc.Exec("MORVEL.EXE", "-s").type == dos::ExitType::Resident;
}

bool SwapFileThere(ResidentPc& pc, const char* name) { return std::filesystem::exists(pc.folder.path() / name); }

uint16_t KeptParagraphs(ResidentPc& pc) {
  return pc.m.memory().Word({uint16_t(pc.Kernel().programPsp - 1), 3});
}

enum class Store { Ems, Xms, Disk };

Store StoreOf(const tsr::KernelBlock& b) {
  if (b.swapModes & tsr::swap_mode::Ems) return Store::Ems;
  if (b.swapModes & tsr::swap_mode::Xms) return Store::Xms;
  return Store::Disk;
}

TEST(SwappingTsr, TheStoreChosenAndTheFillerGetsItsMemoryBackAfterEveryPopup) {
  struct Case {
    const char* intent;
    uint16_t emsKb, xmsKb;
    Store store;
  };
  const Case cases[] = {
      {"expanded memory large enough", 2048, 0, Store::Ems},
      {"expanded and extended memory both usable: expanded", 2048, 4096, Store::Ems},
      {"expanded memory too small, extended memory allowed: extended", 16, 4096, Store::Xms},
      {"expanded memory too small, no extended memory: the swap files", 16, 0, Store::Disk},
      {"neither: the swap files", 0, 0, Store::Disk},
      {"extended memory with room for one image only: the swap files", 0, 200, Store::Disk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc(Memory(c.emsKb, c.xmsKb));
    ASSERT_TRUE(InstallSwapping(pc)) << pc.Text();
    tsr::KernelBlock& b = pc.Kernel();
    EXPECT_EQ(StoreOf(b), c.store);
    EXPECT_EQ(b.SwapActive, 1);
    EXPECT_EQ(b.SwapSize % 2, 0u);
    EXPECT_EQ(SwapFileThere(pc, "MRVSWP1.$$$"), c.store == Store::Disk);
    std::cout << "[ footprint ] " << c.intent << ": " << KeptParagraphs(pc) << " paragraphs kept ("
              << KeptParagraphs(pc) * 16 << " bytes), SwapSize " << b.SwapSize << " bytes\n";

    FillerLog log;
    pc.Install("FILLER.EXE", Filler(log));
    std::vector<uint8_t> before;
    std::vector<bool> shown, intact;
    std::vector<uint8_t> halves;
    auto popup = [&] {
      pc.host.Hotkey()
          .Then([&](Machine&) {
            shown.push_back(pc.ShowsMorvel() && pc.Text().find("Dentist") != std::string::npos);
            halves.push_back(uint8_t(b.swapModes & tsr::swap_mode::XmsHalf));
          })
          .Keys(EscKey)
          .Then([&](Machine& m) {
            intact.push_back(FillerWorld(m, log) == before);
            halves.push_back(uint8_t(b.swapModes & tsr::swap_mode::XmsHalf));
          });
    };
    pc.host.Then([&](Machine& m) { before = FillerWorld(m, log); });
    for (int i = 0; i < 3; ++i) popup();
    pc.host.Keys(AKey);
    EXPECT_EQ(pc.Exec("FILLER.EXE").exitCode, 0);
    EXPECT_TRUE(log.done);
    ASSERT_FALSE(log.ranges.empty());
    EXPECT_EQ(shown, std::vector<bool>(3, true)) << "MORVEL's own events came back with its image";
    EXPECT_EQ(intact, std::vector<bool>(3, true)) << "the filler's memory and vectors, byte for byte";
    if (c.store == Store::Xms) {
      // During each pop-up and after it: every exchange moves the stored copy to the other place.
      constexpr uint8_t Second = tsr::swap_mode::XmsHalf;
      EXPECT_EQ(halves, (std::vector<uint8_t>{Second, 0, Second, 0, Second, 0}));
    }
    EXPECT_FALSE(SwapFileThere(pc, "MRVSWP2.$$$"));
  }
}

TEST(SwappingTsr, WhileTheImageIsOutItsCodeIsGone) {
  ResidentPc pc;
  ASSERT_TRUE(InstallSwapping(pc));
  tsr::KernelBlock& b = pc.Kernel();
  FarPtr procedure = b.slots[0].procedure;
  FarPtr areaStart{pc.KernelSegment(), b.swapAreaStart};
  ASSERT_GE(procedure.Linear(), areaStart.Linear()) << "the pop-up procedure is swapped";
  FillerLog log;
  pc.Install("FILLER.EXE", Filler(log));
  bool faulted = false;
  pc.host
      .Then([&](Machine& m) {
        Registers r;
        try {
          m.Call(procedure, r);
        } catch (const machine::Fault&) {
          faulted = true;
        }
      })
      .Keys(AKey);
  pc.Exec("FILLER.EXE");
  EXPECT_TRUE(faulted);
}

TEST(SwappingTsr, SwapFileOneDeletedGivesABeepAndNoPopup) {
  ResidentPc pc;
  ASSERT_TRUE(InstallSwapping(pc));
  FillerLog log;
  pc.Install("FILLER.EXE", Filler(log));
  std::vector<uint8_t> before;
  bool shown = true, intact = false;
  int bells = 0;
  pc.host.Then([&](Machine& m) {
    before = FillerWorld(m, log);
    std::filesystem::remove(pc.folder.path() / "MRVSWP1.$$$");
    bells = pc.host.bells;
  });
  pc.host.Hotkey().Ticks(2).Then([&](Machine& m) {
    shown = pc.ShowsMorvel();
    intact = FillerWorld(m, log) == before;
  });
  pc.host.Keys(AKey);
  pc.Exec("FILLER.EXE");
  EXPECT_FALSE(shown);
  EXPECT_TRUE(intact);
  EXPECT_EQ(pc.host.bells, bells + 1);
  EXPECT_TRUE(log.done);
}

// The swap files hold the image, a protected file's password and texts among it: when the
// machine ends with MORVEL still resident (EXIT at the prompt, the host's end key), they go with
// it, after a pop-up's exchange too, and nobody else's hidden files do.
TEST(SwappingTsr, TheSwapFilesGoWithTheMachine) {
  dos_test::TempFolder drive;
  {
    ResidentPc pc({}, [&](dos::Settings& s) { s.driveC = drive.path(); });
    dos_test::WriteHostFile(drive.path() / "COMEVENT", OneEventFile());
    ASSERT_EQ(pc.Exec("MORVEL.EXE", "-s").type, dos::ExitType::Resident);
    WaiterLog log;
    pc.Install("WAITER.EXE", Waiter(log));
    pc.host.Hotkey().Keys(EscKey).Keys(AKey);
    pc.Exec("WAITER.EXE");
    using Hider = dos_test::TestProgram<dos_test::NoData>;
    pc.Install("HIDE.EXE", rt::DeclareProgram<dos_test::NoData, Hider>("HIDE", {}, [](Hider& p) {
                 const machine::FarPtr name = {0x9000, 0};
                 const char text[] = "OTHERS.SYS";
                 for (size_t i = 0; i < sizeof text; ++i) p.machine().memory().SetByte(name + uint32_t(i), uint8_t(text[i]));
                 Registers r;
                 r.ah(0x3C);
                 r.cx = 0x06;  // hidden, system
                 r.ds = name.seg;
                 r.dx = name.off;
                 p.machine().Interrupt(dos::DosInt, r);
                 Registers close;
                 close.ah(0x3E);
                 close.bx = r.ax;
                 p.machine().Interrupt(dos::DosInt, close);
               }));
    pc.Exec("HIDE.EXE");
    ASSERT_TRUE(std::filesystem::exists(drive.path() / "MRVSWP1.$$$"));
    ASSERT_TRUE(std::filesystem::exists(drive.path() / "OTHERS.SYS"));
    EXPECT_EQ(std::filesystem::status(drive.path() / "MRVSWP1.$$$").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "no one else may read the image";
  }
  EXPECT_FALSE(std::filesystem::exists(drive.path() / "MRVSWP1.$$$"));
  EXPECT_FALSE(std::filesystem::exists(drive.path() / "MRVSWP2.$$$"));
  EXPECT_TRUE(std::filesystem::exists(drive.path() / "OTHERS.SYS")) << "a program that ended left it";
  EXPECT_TRUE(std::filesystem::exists(drive.path() / "COMEVENT"));
}

TEST(SwappingTsr, AnUnloadLeavesNothingOfMorvel) {
  struct Case {
    const char* intent;
    uint16_t emsKb, xmsKb;
  };
  const Case cases[] = {{"expanded memory", 2048, 0}, {"extended memory", 0, 4096}, {"the swap files", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc(Memory(c.emsKb, c.xmsKb));
    ASSERT_TRUE(InstallSwapping(pc));
    EXPECT_EQ(pc.Exec("MORVEL.EXE", "-r").type, dos::ExitType::Normal);
    EXPECT_TRUE(pc.NewestRecord().IsNull());
    EXPECT_EQ(pc.BlocksOwnedBy("MORVEL"), 0);
    EXPECT_TRUE(pc.VectorsIntoFreeMemory().empty());
    EXPECT_FALSE(SwapFileThere(pc, "MRVSWP1.$$$"));
    EXPECT_FALSE(SwapFileThere(pc, "MRVSWP2.$$$"));
    if (c.emsKb) {
      const drivers::EmsBlock& ems = drivers::EmsState(pc.m.memory());
      for (int h = 1; h < drivers::EmsHandles; ++h) EXPECT_EQ(ems.handles[h].inUse, 0) << "EMS handle " << h;
    }
    if (c.xmsKb) {
      const drivers::XmsBlock& xms = drivers::XmsState(pc.m.memory());
      for (const auto& h : xms.handles) EXPECT_EQ(h.inUse, 0);
    }
  }
}

TEST(SwappingTsr, AFirstCopyThatFailsEndsTheProgram) {
  ResidentPc pc(Memory(2048, 0));
  FlakyLog flaky;
  flaky.armed = true;
  flaky.failFrom = 1;
  pc.LoadResident("FLAKYEMS.EXE", FlakyEms(flaky));
  pc.WriteFile("COMEVENT", OneEventFile());
  dos::ExecResult r = pc.Exec("MORVEL.EXE", "-s");
  EXPECT_EQ(r.type, dos::ExitType::Normal);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(pc.Text().find("Error attempting to swap memory - program aborting"), std::string::npos) << pc.Text();
  EXPECT_EQ(pc.BlocksOwnedBy("MORVEL"), 0);
  EXPECT_TRUE(pc.VectorsIntoFreeMemory().empty());
  const drivers::EmsBlock& ems = drivers::EmsState(pc.m.memory());
  for (int h = 1; h < drivers::EmsHandles; ++h) EXPECT_EQ(ems.handles[h].inUse, 0) << "EMS handle " << h;
}

TEST(SwappingTsr, AMappingFailureMidExchangeRefusesThePopupAndKeepsRefusing) {
  ResidentPc pc(Memory(2048, 0));
  FlakyLog flaky;
  pc.LoadResident("FLAKYEMS.EXE", FlakyEms(flaky));
  ASSERT_TRUE(InstallSwapping(pc));
  ASSERT_EQ(StoreOf(pc.Kernel()), Store::Ems);
  ASSERT_GT(uint32_t(pc.Kernel().SwapSize), 2 * drivers::EmsPageBytes) << "the failure falls between pages";
  FillerLog log;
  pc.Install("FILLER.EXE", Filler(log));
  std::vector<uint8_t> before;
  std::vector<bool> shown, intact;
  int bells = 0;
  pc.host.Then([&](Machine& m) {
    before = FillerWorld(m, log);
    flaky.armed = true;
    flaky.failFrom = 2;
    bells = pc.host.bells;
  });
  for (int i = 0; i < 2; ++i) {
    pc.host.Hotkey().Ticks(2).Then([&](Machine& m) {
      shown.push_back(pc.ShowsMorvel());
      intact.push_back(FillerWorld(m, log) == before);
      flaky.armed = false;  // the second refusal comes from the error kept, not the manager
    });
  }
  pc.host.Keys(AKey);
  pc.Exec("FILLER.EXE");
  EXPECT_EQ(flaky.refused, 1);
  EXPECT_EQ(shown, std::vector<bool>(2, false));
  EXPECT_EQ(intact, std::vector<bool>(2, true)) << "the pages exchanged before the failure went back";
  EXPECT_EQ(pc.host.bells, bells + 2);
  EXPECT_EQ(+pc.Kernel().SwapError, 4);
  EXPECT_EQ(pc.Kernel().SwappedIn, 0);
}

// --- ROWSPY: resident before MORVEL, it keeps the message row as video memory holds it each
// time swap file 2 is created (in the middle of an exchange), and counts the BIOS writes of
// cells in the messages' black on light grey.
struct RowSpyLog {
  std::vector<std::string> rows;  // the row's characters, then its attributes
  int greyWrites = 0;
};

dos::ProgramImage RowSpy(RowSpyLog& log) {
  struct Data {
    FarPtr dos, video;
  };
  using Spy = dos_test::TestProgram<Data>;
  return rt::DeclareProgram<Data, Spy>("ROWSPY", SmallTsr, [&log](Spy& p) {
    Machine* mp = &p.machine();
    uint16_t ds = p.dataSegment();
    p.data().dos = GetVector(*mp, 0x21);
    p.data().video = GetVector(*mp, 0x10);
    FarPtr dosHook = p.InstallRoutine([mp, ds, &log](Registers& r) {
      if (r.ah() == 0x3C) {
        std::string name;
        for (uint16_t at = r.dx; char c = char(mp->memory().Byte({r.ds, at})); ++at) name.push_back(c);
        if (name.ends_with("MRVSWP2.$$$")) {
          std::string chars, attributes;
          for (int c = 0; c < Columns; ++c) {
            chars.push_back(char(mp->memory().Byte({ColourText, uint16_t((24 * Columns + c) * 2)})));
            attributes.push_back(char(mp->memory().Byte({ColourText, uint16_t((24 * Columns + c) * 2 + 1)})));
          }
          log.rows.push_back(chars + attributes);
        }
      }
      mp->CallHandler(Spy(*mp, ds).data().dos, r);
    });
    FarPtr videoHook = p.InstallRoutine([mp, ds, &log](Registers& r) {
      if (r.ah() == 0x09 && r.bl() == 0x70) ++log.greyWrites;
      mp->CallHandler(Spy(*mp, ds).data().video, r);
    });
    SetVector(*mp, 0x21, dosHook);
    SetVector(*mp, 0x10, videoHook);
    KeepWholeBlock(p);
  });
}

// The message row as ROWSPY keeps it: the text from column 2 on a grey row of 80 cells.
std::string MessageRow(const std::string& text) {
  std::string chars = "  " + text;
  chars.resize(Columns, ' ');
  return chars + std::string(Columns, char(0x70));
}

TEST(SwappingTsr, TheSwapMessagesShowOnRow24InTextModesOnly) {
  struct Case {
    const char* intent;
    uint8_t mode;
    bool shown;
  };
  const Case cases[] = {
      {"colour text", 0x03, true},
      {"CGA graphics", 0x04, false},
      {"VGA graphics", 0x13, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc;
    RowSpyLog spy;
    pc.LoadResident("ROWSPY.EXE", RowSpy(spy));
    ASSERT_TRUE(InstallSwapping(pc));
    ASSERT_EQ(StoreOf(pc.Kernel()), Store::Disk) << "the messages are on for the swap files";
    FillerLog log;
    pc.Install("FILLER.EXE", Filler(log));
    std::string rowBefore;
    std::vector<uint8_t> videoBefore;
    bool shown = false;
    auto video = [&](Machine& m) {
      const uint8_t* at = m.memory().Data(FarPtr{0xA000, 0}.Linear(), 0x20000);
      return std::vector<uint8_t>(at, at + 0x20000);
    };
    pc.host.Then([&](Machine& m) {
      Registers mode;
      mode.ax = c.mode;
      m.Interrupt(0x10, mode);
      if (c.mode == 0x03) {
        const std::string bottom = "C:\\> the prompt on the last row";
        for (size_t i = 0; i < bottom.size(); ++i) {
          m.memory().SetByte({ColourText, uint16_t((24 * Columns + i) * 2)}, uint8_t(bottom[i]));
          m.memory().SetByte({ColourText, uint16_t((24 * Columns + i) * 2 + 1)}, 0x1E);
        }
      }
      rowBefore = pc.Row(25);
      videoBefore = video(m);
      spy.rows.clear();
      spy.greyWrites = 0;
    });
    pc.host.Hotkey().Then([&](Machine&) { shown = pc.Kernel().SwappedIn == 0xFF; }).Keys(EscKey).Then([&](Machine& m) {
      if (c.mode == 0x03) {
        EXPECT_EQ(pc.Row(25), rowBefore) << "the row is given back";
      } else {
        EXPECT_TRUE(video(m) == videoBefore) << "the graphics screen is not touched";
      }
    });
    pc.host.Keys(AKey);
    pc.Exec("FILLER.EXE");
    EXPECT_TRUE(shown) << "the pop-up ran";
    ASSERT_EQ(spy.rows.size(), 2u) << "one exchange each way";
    if (c.shown) {
      EXPECT_EQ(spy.rows[0], MessageRow("Swapping in..."));
      EXPECT_EQ(spy.rows[1], MessageRow("Swapping out..."));
    } else {
      EXPECT_EQ(spy.greyWrites, 0);
    }
  }
}

}  // namespace
}  // namespace resident_test
