// MORVEL resident as a swapping TSR (morvel -s): the store it chooses, the exchange of its
// image with a program that fills all the memory it gets, the swap files and the room they need
// (on drives of fixed size and on a small tmpfs), a disk that fills at an exchange, an
// expanded-memory manager that stops mapping, and what an unload leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>

#include "platform/bios/bios.h"
#include "platform/drivers/ems.h"
#include "platform/drivers/xms.h"
#include "resident/manager/tsr_manager.h"
#include "resident_pc.h"
#include "test_programs.h"

namespace resident_test {
namespace {

uint8_t Pattern(uint32_t linear) {
  return uint8_t(linear * 31 + (linear >> 9) + 0x5A);
}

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
    fill(FarPtr{p.runtime().process.heapSegment, 0}.Linear(),
         FarPtr{p.runtime().process.blockEnd, 0}.Linear());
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
    while ((CallInterrupt(m, 0x16, 0x0000).ax >> 8) != 0x1E) {
    }
    log.done = true;
    rt::Halt(p, 0);
  });
}

// What the filler owns: its bytes and the whole vector table.
std::vector<uint8_t> FillerWorld(const Machine& m, const FillerLog& log) {
  // 256 vectors of 4 bytes each fill the first 1024 bytes of memory. Comparing them too catches a
  // hook left behind or INT 60h lost.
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
    // The hook is called long after this body has returned, so it keeps the machine pointer and
    // the data segment by value and builds a new Flaky from them to reach the saved vector.
    FarPtr hook = p.InstallRoutine([mp, ds, &log](Registers& r) {
      // Function 44h maps the logical page in BX, and BX 0xFFFF means unmap, which must still
      // pass. With failFrom 2, pages 0 and 1 map and page 2 is refused with an error in AH,
      // without reaching the real manager.
      if (log.armed && r.ah() == 0x44 && r.bx >= log.failFrom && r.bx != 0xFFFF) {
        ++log.refused;
        r.ah(0x8A);
        return;
      }
      mp->CallHandler(Flaky(*mp, ds).data().previous, r);
    });
    // The old vector is already saved by now; an INT 67h call arriving through the hook needs it.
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
  // The event file has to exist before MORVEL starts, since tests recognise its screen by the
  // Dentist entry.
  pc.WriteFile("COMEVENT", OneEventFile());
  return pc.Exec("MORVEL.EXE", "-s").type == dos::ExitType::Resident;
}

bool SwapFileThere(ResidentPc& pc, const char* name) {
  return std::filesystem::exists(pc.folder.path() / name);
}

uint16_t KeptParagraphs(ResidentPc& pc) {
  // The DOS memory control block sits one paragraph below the PSP and holds the block's length in
  // paragraphs at offset 3.
  return pc.m.memory().Word({uint16_t(pc.Kernel().programPsp - 1), 3});
}

enum class Store { Ems, Xms, Disk };

Store StoreOf(const resident::KernelBlock& b) {
  if (b.swapModes & resident::swap_mode::Ems) return Store::Ems;
  if (b.swapModes & resident::swap_mode::Xms) return Store::Xms;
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
    resident::KernelBlock& b = pc.Kernel();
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
            halves.push_back(uint8_t(b.swapModes & resident::swap_mode::XmsHalf));
          })
          .Keys(EscKey)
          .Then([&](Machine& m) {
            intact.push_back(FillerWorld(m, log) == before);
            halves.push_back(uint8_t(b.swapModes & resident::swap_mode::XmsHalf));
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
      constexpr uint8_t Second = resident::swap_mode::XmsHalf;
      EXPECT_EQ(halves, (std::vector<uint8_t>{Second, 0, Second, 0, Second, 0}));
    }
    EXPECT_FALSE(SwapFileThere(pc, "MRVSWP2.$$$"));
  }
}

TEST(SwappingTsr, WhileTheImageIsOutItsCodeIsGone) {
  ResidentPc pc;
  ASSERT_TRUE(InstallSwapping(pc));
  resident::KernelBlock& b = pc.Kernel();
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
  // Both start at the failing value, so a queued step that never runs fails the test instead of
  // passing it.
  bool shown = true, intact = false;
  int bells = 0;
  pc.host.Then([&](Machine& m) {
    before = FillerWorld(m, log);
    // The image is out at this point and file 1 holds it, so the hot key that follows has nothing
    // to read back.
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

// --- Drives that run short of room.

namespace fs = std::filesystem;

const std::vector<uint8_t> CtrlAltDel = {0x1D, 0x38, 0x53, 0xD3, 0xB8, 0x9D};

// A host file of that size: a drive of fixed size counts it whole, yet, sparse, it takes no room
// on the host's disk.
void HoldRoom(const fs::path& file, uint64_t bytes) {
  std::ofstream(file, std::ios::binary).close();
  fs::resize_file(file, bytes);
}

// The bytes of the files under a folder, as a drive of fixed size counts them.
uint64_t FileBytesUnder(const fs::path& folder) {
  uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

// What a folder holds: every name with its bytes, a folder's with a mark of its own.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    contents[name] = entry.is_directory() ? std::string("<folder>") : dos_test::ReadHostFile(entry.path());
  }
  return contents;
}

uint64_t WholeClusters(uint64_t bytes, uint64_t cluster) {
  return (bytes + cluster - 1) / cluster * cluster;
}

// Function 36h counts at most FFFEh clusters, so a drive of fixed size has the smallest
// clusters that keep within the count: this is the largest drive with clusters of that size.
uint64_t LargestDriveWithClusters(uint64_t cluster) {
  return 0xFFFE * cluster;
}

// A pop-up over FILLER, ESC, and FILLER's end: whether MORVEL showed its events, whether FILLER
// then found its memory and vectors as they were, and how FILLER ended.
struct Visit {
  bool shown = false;
  bool intact = false;
  int exitCode = -1;
};

bool MorvelShows(ResidentPc& pc) {
  return pc.ShowsMorvel() && pc.Text().find("Dentist") != std::string::npos;
}

Visit VisitOverFiller(ResidentPc& pc, const std::function<bool()>& popupShows = {}) {
  FillerLog log;
  pc.Install("FILLER.EXE", Filler(log));
  std::vector<uint8_t> before;
  Visit v;
  pc.host.Then([&](Machine& m) { before = FillerWorld(m, log); })
      .Hotkey()
      .Then([&](Machine&) { v.shown = popupShows ? popupShows() : MorvelShows(pc); })
      .Keys(EscKey)
      .Then([&](Machine& m) { v.intact = FillerWorld(m, log) == before; })
      .Keys(AKey);
  v.exitCode = pc.Exec("FILLER.EXE").exitCode;
  return v;
}

uint32_t MorvelSwapSize() {
  ResidentPc pc;
  if (!InstallSwapping(pc)) throw std::runtime_error("MORVEL did not stay on an ample drive:\n" + pc.Text());
  return pc.Kernel().SwapSize;
}

// The swap files on a drive of fixed size that other files fill up to a line. At an exchange's
// fullest moment swap file 1 stands whole while swap file 2 is written beside it, each in whole
// clusters: the install takes the swap files where both fit so and refuses them on a drive one
// byte smaller, and the copy that installs makes its exchanges. The clusters grow with the
// drive, and the line moves with them.
TEST(SwappingTsr, TheSwapFilesNeedRoomForBothInWholeClusters) {
  const uint32_t swapSize = MorvelSwapSize();
  for (uint64_t cluster = 512; cluster <= 32768; cluster *= 2) {
    const uint64_t smallest = LargestDriveWithClusters(cluster);
    const uint64_t both = 2 * WholeClusters(swapSize, cluster);
    struct Case {
      const char* intent;
      uint64_t driveBytes;
      bool resident;
    };
    const Case cases[] = {
        {"the largest drive that refuses: one byte short of both files' clusters", smallest - 1, false},
        {"the smallest drive that installs: room for both files' clusters to the byte", smallest, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(cluster) + "-byte clusters, " + c.intent);
      ResidentPc pc({}, [&](dos::Settings& s) { s.driveBytes = c.driveBytes; });
      pc.WriteFile("COMEVENT", OneEventFile());
      HoldRoom(pc.folder.path() / "OTHERS.DAT", smallest - FileBytesUnder(pc.folder.path()) - both);
      EXPECT_EQ(pc.Exec("MORVEL.EXE", "-s").type == dos::ExitType::Resident, c.resident) << pc.Text();
      EXPECT_EQ(SwapFileThere(pc, "MRVSWP1.$$$"), c.resident);
      if (!c.resident) continue;
      for (int visit = 1; visit <= 2; ++visit) {
        Visit v = VisitOverFiller(pc);
        EXPECT_TRUE(v.shown) << "visit " << visit;
        EXPECT_TRUE(v.intact) << "visit " << visit;
        EXPECT_EQ(v.exitCode, 0);
      }
      EXPECT_FALSE(SwapFileThere(pc, "MRVSWP2.$$$"));
    }
  }
}

// Drive C: fills while MORVEL waits in its swap files (another program's doing, or the host's).
// As long as nothing of the interrupted program's memory was overwritten, the exchange gives up:
// swap file 2 goes, the pop-up is refused with a beep, the program goes on with its memory,
// vectors and screen as they were, and a hot key once there is room pops up. Only memory half
// exchanged, or an image with nowhere to go, stops the PC.
TEST(SwappingTsr, AFullDiskAtAnExchangeRefusesThePopupWhileNothingIsLost) {
  constexpr uint64_t DriveBytes = 4 << 20;
  enum class Outcome { Refused, PopsUp, Stops };
  struct Case {
    const char* intent;
    std::function<void(ResidentPc&, uint32_t swapSize)> spoil;
    std::function<void(ResidentPc&)> mend;
    Outcome outcome;
    bool inThePopup = false;  // spoilt while MORVEL shows, before its ESC
  };
  // A host file takes all the room but this many bytes, and the same beyond a whole swap file.
  auto leaveRoom = [](int64_t bytes, bool beyondSwapFile = false) {
    return [bytes, beyondSwapFile](ResidentPc& pc, uint32_t swapSize) {
      uint64_t room = uint64_t(bytes + (beyondSwapFile ? int64_t(swapSize) : 0));
      HoldRoom(pc.folder.path() / "OUTSIDE.DAT", DriveBytes - FileBytesUnder(pc.folder.path()) - room);
    };
  };
  auto roomAgain = [](ResidentPc& pc) { fs::remove(pc.folder.path() / "OUTSIDE.DAT"); };
  std::string image;  // swap file 1 as the spoiling found it
  const Case cases[] = {
      {"no room left: swap file 2 gets nothing", leaveRoom(0), roomAgain, Outcome::Refused},
      {"room for swap file 2's first piece, not its second", leaveRoom(32768 + 512), roomAgain,
       Outcome::Refused},
      {"one byte short of swap file 2: its last piece falls short", leaveRoom(-1, true), roomAgain,
       Outcome::Refused},
      {"room for swap file 2 to the byte: the exchange is made", leaveRoom(0, true), roomAgain,
       Outcome::PopsUp},
      {"a folder holds swap file 2's name: it cannot be made, and the folder is left alone",
       [](ResidentPc& pc, uint32_t) { fs::create_directory(pc.folder.path() / "MRVSWP2.$$$"); },
       [](ResidentPc& pc) { fs::remove(pc.folder.path() / "MRVSWP2.$$$"); }, Outcome::Refused},
      {"swap file 1 cannot be opened once swap file 2 is written: a folder took its name",
       [&](ResidentPc& pc, uint32_t) {
         image = pc.ReadFile("MRVSWP1.$$$");
         fs::remove(pc.folder.path() / "MRVSWP1.$$$");
         fs::create_directory(pc.folder.path() / "MRVSWP1.$$$");
       },
       [&](ResidentPc& pc) {
         fs::remove(pc.folder.path() / "MRVSWP1.$$$");
         pc.WriteFile("MRVSWP1.$$$", image);
       },
       Outcome::Refused},
      {"swap file 1 cut short: its read leaves memory half exchanged",
       [](ResidentPc& pc, uint32_t swapSize) {
         fs::resize_file(pc.folder.path() / "MRVSWP1.$$$", swapSize / 2);
       },
       {},
       Outcome::Stops},
      {"the disk fills during the pop-up: at its end MORVEL's only image has nowhere to go, and the "
       "program's bytes wait in swap file 1",
       leaveRoom(0),
       {},
       Outcome::Stops,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc({}, [](dos::Settings& s) { s.driveBytes = DriveBytes; });
    ASSERT_TRUE(InstallSwapping(pc)) << pc.Text();
    const uint32_t swapSize = pc.Kernel().SwapSize;
    FillerLog log;
    pc.Install("FILLER.EXE", Filler(log));
    std::vector<uint8_t> before;
    ScreenState screen;
    std::map<std::string, std::string> folder;
    int bells = 0;
    struct Seen {
      bool shown = false, intact = false, screenBack = false, folderAsItWas = false;
      int bells = 0;
      std::string messageRow;
      bool shownAgain = false, intactAgain = false;
    } seen;
    pc.host.Then([&](Machine& m) {
      before = FillerWorld(m, log);
      screen = pc.Screen();
      if (!c.inThePopup) c.spoil(pc, swapSize);
      folder = FolderContents(pc.folder.path());
      bells = pc.host.bells;
    });
    pc.host.Hotkey().Ticks(2).Then([&](Machine&) {
      seen.shown = MorvelShows(pc);
      if (c.inThePopup) c.spoil(pc, swapSize);
    });
    pc.host.Keys(EscKey).Then([&](Machine& m) {
      seen.intact = FillerWorld(m, log) == before;
      seen.screenBack = pc.Screen() == screen;
      seen.folderAsItWas = FolderContents(pc.folder.path()) == folder;
      seen.bells = pc.host.bells - bells;
      seen.messageRow = pc.Row(25);
    });
    if (c.outcome == Outcome::Stops) {
      pc.host.Keys(CtrlAltDel);
    } else {
      pc.host.Then([&](Machine& m) {
        c.mend(pc);
        before = FillerWorld(m, log);
      });
      pc.host.Hotkey()
          .Then([&](Machine&) { seen.shownAgain = MorvelShows(pc); })
          .Keys(EscKey)
          .Then([&](Machine& m) { seen.intactAgain = FillerWorld(m, log) == before; })
          .Keys(AKey);
    }
    int exitCode = -1, stopStatus = 0;
    try {
      exitCode = pc.Exec("FILLER.EXE").exitCode;
    } catch (const machine::MachineStop& stop) {
      stopStatus = stop.exitStatus;
    }

    if (c.outcome == Outcome::Stops) {
      EXPECT_EQ(seen.shown, c.inThePopup);
      EXPECT_EQ(seen.messageRow, "  " + std::string(resident::FatalSwapText));
      EXPECT_EQ(stopStatus, bios::RestartStatus) << "the PC waits for Ctrl-Alt-Del";
      continue;
    }
    EXPECT_EQ(stopStatus, 0);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(log.done);
    EXPECT_TRUE(seen.intact) << "the filler's memory and vectors, byte for byte";
    EXPECT_TRUE(seen.screenBack) << "the message row is given back";
    if (c.outcome == Outcome::Refused) {
      EXPECT_FALSE(seen.shown);
      EXPECT_EQ(seen.bells, 1);
      EXPECT_TRUE(seen.folderAsItWas) << "swap file 1 as it was, nothing of swap file 2 left";
    } else {
      EXPECT_TRUE(seen.shown);
      EXPECT_EQ(seen.bells, 0);
    }
    EXPECT_TRUE(seen.shownAgain) << "the next hot key, with room, pops up";
    EXPECT_TRUE(seen.intactAgain);
    EXPECT_TRUE(SwapFileThere(pc, "MRVSWP1.$$$"));
    EXPECT_FALSE(SwapFileThere(pc, "MRVSWP2.$$$"));
  }
}

// A tmpfs of its own for a test's time: mounted at the start where that is allowed (root), and
// unmounted on every way out of the test, before its folder goes.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(const char* options) {
    if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options) == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallTmpfs() {
    if (mounted_ && ::umount(folder_.path().c_str()) != 0) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  const fs::path& path() const { return folder_.path(); }
  // The host's unit of a file's room here: a file takes whole pages.
  uint64_t PageBytes() const { return Stat().f_frsize; }
  uint64_t FreePages() const { return Stat().f_bavail; }
  void Empty() const {
    for (const auto& entry : fs::directory_iterator(path())) fs::remove_all(entry.path());
  }

 private:
  struct statvfs Stat() const {
    struct statvfs vfs {};
    if (::statvfs(path().c_str(), &vfs) != 0) throw std::runtime_error("statvfs of the tmpfs failed");
    return vfs;
  }

  dos_test::TempFolder folder_;
  bool mounted_ = false;
  std::string error_;
};

// Zero bytes written to a host file, that many or (UINT64_MAX) until the file system is full;
// the bytes written.
uint64_t WriteZeros(const fs::path& file, uint64_t bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot make " + file.string());
  static const std::vector<char> zeros(4096, 0);
  uint64_t written = 0;
  while (written < bytes) {
    ssize_t n = ::write(fd, zeros.data(), size_t(std::min<uint64_t>(zeros.size(), bytes - written)));
    if (n <= 0) break;
    written += uint64_t(n);
  }
  ::close(fd);
  return written;
}

// --- SWAPTEST: a swapping resident program of its own on the TSR manager. It keeps as much
// memory as makes its SwapArea end a given number of bytes (or up to 15 more) into a host page,
// lets the test fill the drive once that size is known, and goes resident to the swap files;
// its pop-up counts the visit and waits for ESC.
struct SwapTestLog {
  uint32_t swapSize = 0;
  int visits = 0;
  bool refused = false;  // GoResident came back
};

dos::ProgramImage SwapTest(SwapTestLog& log, uint64_t page, uint64_t intoLastPage,
                           std::function<void(uint32_t)> fill) {
  return rt::DeclareProgram<morvel::MorvelData, morvel::Morvel>(
      "SWAPTEST", PopTestSizes, [&log, page, intoLastPage, fill](morvel::Morvel& m) {
        resident::ManagerStart(m);
        resident::KernelStart(m, m.data().manager.kernel);
        resident::InstallManager(m);
        Machine* mp = &m.machine();
        FarPtr procedure = m.InstallRoutine([mp, &log](Registers&) {
          ++log.visits;
          WaitForEscape(*mp);
        });
        if (!resident::DefinePopup(m, DefaultHotkey, procedure, resident::CurrentStack(m))) {
          throw std::runtime_error("DefinePopup refused");
        }
        resident::EnablePopups(m);
        uint16_t paragraphs = resident::MinResidentParagraphs(m);
        auto swapSize = [&] {
          FarPtr end{uint16_t(m.psp() + paragraphs), 0};
          return uint32_t(end.Linear() - m.data().manager.kernel.swapAreaStart.Linear());
        };
        while (swapSize() % page < intoLastPage || swapSize() % page >= intoLastPage + 16) ++paragraphs;
        log.swapSize = swapSize();
        fill(log.swapSize);
        resident::GoResident(m, paragraphs, 0, "C:\\MRVSWP1.$$$", "C:\\MRVSWP2.$$$", true);
        log.refused = true;
      });
}

// Drive C: on a small tmpfs, where a file takes whole host pages, larger than the clusters the
// drive reports: the install takes the swap files where both fit as the host counts them and
// refuses them one page short, also where the reported clusters would say they fit; and a tmpfs
// filled from outside makes the hot key beep until there is room again.
TEST(SwappingTsr, OnASmallTmpfsTheSwapFilesFitAsTheHostCountsAndAFullOneOnlyBeeps) {
  SmallTmpfs tmpfs("size=256k");
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << tmpfs.error() << "); it takes root";
  const uint64_t page = tmpfs.PageBytes();
  const uint32_t morvelSwapSize = MorvelSwapSize();
  auto pagesOf = [page](uint64_t bytes) { return (bytes + page - 1) / page; };
  if (tmpfs.FreePages() < 2 * pagesOf(morvelSwapSize) + 1) {
    GTEST_SKIP() << "this host's " << page << "-byte pages leave no room for MORVEL's two swap files and its "
                 << "event file in 256 KiB";
  }
  // Leaves that many pages free, with a host file.
  auto leavePages = [&](uint64_t pages) {
    uint64_t free = tmpfs.FreePages();
    ASSERT_GE(free, pages);
    ASSERT_EQ(WriteZeros(tmpfs.path() / "OTHERS.DAT", (free - pages) * page), (free - pages) * page);
    ASSERT_EQ(tmpfs.FreePages(), pages);
  };
  auto swapFileThere = [&](const char* name) { return fs::exists(tmpfs.path() / name); };

  struct Case {
    const char* intent;
    bool morvel;            // else SWAPTEST
    uint64_t intoLastPage;  // SWAPTEST: where its SwapArea ends in a page
    int pagesShort;         // of the two swap files' pages as the host counts them
    bool resident;
  };
  const Case cases[] = {
      {"MORVEL, one page short of both swap files", true, 0, 1, false},
      {"MORVEL, room for both swap files to the page: it installs and makes its exchanges", true, 0, 0, true},
      {"a SwapArea ending early in its last page, one page short: in 512-byte clusters both swap "
       "files would fit, in the host's pages they do not",
       false, 8, 1, false},
      {"the same SwapArea with room for both to the page", false, 8, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    tmpfs.Empty();
    ResidentPc pc({}, [&](dos::Settings& s) { s.driveC = tmpfs.path(); });
    bool resident = false;
    SwapTestLog log;
    if (c.morvel) {
      dos_test::WriteHostFile(tmpfs.path() / "COMEVENT", OneEventFile());
      leavePages(2 * pagesOf(morvelSwapSize) - uint64_t(c.pagesShort));
      resident = pc.Exec("MORVEL.EXE", "-s").type == dos::ExitType::Resident;
    } else {
      pc.Install("SWAPTEST.EXE", SwapTest(log, page, c.intoLastPage, [&](uint32_t swapSize) {
                   ASSERT_LE(WholeClusters(swapSize, 512) * 2, (2 * pagesOf(swapSize) - 1) * page)
                       << "512-byte clusters count a page less than the host";
                   leavePages(2 * pagesOf(swapSize) - uint64_t(c.pagesShort));
                 }));
      resident = pc.Exec("SWAPTEST.EXE").type == dos::ExitType::Resident;
      EXPECT_EQ(log.refused, !resident);
    }
    EXPECT_EQ(resident, c.resident);
    EXPECT_EQ(swapFileThere("MRVSWP1.$$$"), c.resident);
    EXPECT_FALSE(swapFileThere("MRVSWP2.$$$"));
    if (!resident) continue;
    for (int visit = 1; visit <= 2; ++visit) {
      Visit v = c.morvel ? VisitOverFiller(pc) : VisitOverFiller(pc, [&] { return log.visits == visit; });
      EXPECT_TRUE(v.shown) << "visit " << visit;
      EXPECT_TRUE(v.intact) << "visit " << visit;
    }
    EXPECT_FALSE(swapFileThere("MRVSWP2.$$$"));
    if (!c.morvel) continue;

    // Full from outside: the hot key beeps and the program goes on; with room again it pops up.
    FillerLog filler;
    pc.Install("FILLER.EXE", Filler(filler));
    std::vector<uint8_t> before;
    std::map<std::string, std::string> folder;
    int bellsBefore = 0, bellsWhenFull = 0;
    bool shownWhenFull = true, intactWhenFull = false, folderAsItWas = false;
    bool shownWithRoom = false, intact = false;
    pc.host.Then([&](Machine& m) {
      before = FillerWorld(m, filler);
      WriteZeros(tmpfs.path() / "OUTSIDE.DAT", UINT64_MAX);
      folder = FolderContents(tmpfs.path());
      bellsBefore = pc.host.bells;
    });
    pc.host.Hotkey().Ticks(2).Then([&](Machine& m) {
      shownWhenFull = pc.ShowsMorvel();
      intactWhenFull = FillerWorld(m, filler) == before;
      folderAsItWas = FolderContents(tmpfs.path()) == folder;
      bellsWhenFull = pc.host.bells - bellsBefore;
      fs::remove(tmpfs.path() / "OUTSIDE.DAT");
    });
    pc.host.Hotkey()
        .Then([&](Machine&) { shownWithRoom = MorvelShows(pc); })
        .Keys(EscKey)
        .Then([&](Machine& m) { intact = FillerWorld(m, filler) == before; })
        .Keys(AKey);
    EXPECT_EQ(pc.Exec("FILLER.EXE").exitCode, 0);
    EXPECT_FALSE(shownWhenFull);
    EXPECT_TRUE(intactWhenFull);
    EXPECT_TRUE(folderAsItWas) << "swap file 1 as it was, nothing of swap file 2 left";
    EXPECT_EQ(bellsWhenFull, 1);
    EXPECT_TRUE(shownWithRoom);
    EXPECT_TRUE(intact);
    EXPECT_TRUE(swapFileThere("MRVSWP1.$$$"));
    EXPECT_FALSE(swapFileThere("MRVSWP2.$$$"));
  }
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
                 for (size_t i = 0; i < sizeof text; ++i)
                   p.machine().memory().SetByte(name + uint32_t(i), uint8_t(text[i]));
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
      // Handle 0 belongs to the system in the EMS standard, so the check for leaked handles starts
      // at 1.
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
  EXPECT_NE(pc.Text().find("Error attempting to swap memory - program aborting"), std::string::npos)
      << pc.Text();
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
  // More than two pages means the image reaches page 2, the first one refused, after pages 0 and 1
  // have been exchanged. A smaller image would never meet the failure.
  ASSERT_GT(uint32_t(pc.Kernel().SwapSize), 2 * drivers::EmsPageBytes) << "the failure falls between pages";
  FillerLog log;
  pc.Install("FILLER.EXE", Filler(log));
  std::vector<uint8_t> before;
  std::vector<bool> shown, intact;
  int bells = 0;
  pc.host.Then([&](Machine& m) {
    before = FillerWorld(m, log);
    flaky.armed = true;
    // Pages 0 and 1 go on mapping while the manager is armed, so the exchange can be undone
    // through them.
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
  // A single refusal for two hot keys shows that the second attempt stopped before asking for the
  // failing page; the bell still rings for both.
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
        // Function 3Ch takes the file name at DS:DX, ended by a zero byte, which also ends this
        // loop.
        for (uint16_t at = r.dx; char c = char(mp->memory().Byte({r.ds, at})); ++at) name.push_back(c);
        // The name may carry a drive and path, so only its end is compared.
        if (name.ends_with("MRVSWP2.$$$")) {
          std::string chars, attributes;
          for (int c = 0; c < Columns; ++c) {
            // Each text cell is a character byte followed by an attribute byte. Row 24 counts from
            // 0, so with 80 columns it starts at offset 3840, and column 2 is at 3844.
            chars.push_back(char(mp->memory().Byte({ColourText, uint16_t((24 * Columns + c) * 2)})));
            attributes.push_back(char(mp->memory().Byte({ColourText, uint16_t((24 * Columns + c) * 2 + 1)})));
          }
          log.rows.push_back(chars + attributes);
        }
      }
      mp->CallHandler(Spy(*mp, ds).data().dos, r);
    });
    FarPtr videoHook = p.InstallRoutine([mp, ds, &log](Registers& r) {
      // Function 09h writes cells with the attribute in BL. Counting these calls catches a message
      // in the graphics modes, where the bytes at the text address are no text row.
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
  // "Swapping in..." gives 2 blanks, 14 characters and 64 blanks of padding, then 80 attribute
  // bytes: 160 in all, the layout that ROWSPY records.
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
      CallInterrupt(m, 0x10, c.mode);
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
    pc.host.Hotkey()
        .Then([&](Machine&) { shown = pc.Kernel().SwappedIn == 0xFF; })
        .Keys(EscKey)
        .Then([&](Machine& m) {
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
