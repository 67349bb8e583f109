#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/bios/interrupts.h"
#include "platform/dos/interrupts.h"
#include "platform/machine/fault.h"
#include "store/event_file.h"
#include "store/event_table.h"
#include "store/store_dos_fixture.h"

namespace morvel::testing {
namespace {
constexpr uint8_t WriteSectors = 0x03;
constexpr uint8_t WriteProtectedStatus = 0x03;

// A save that sorts three records: the old file and the one the save must leave.
class AtomicSaveTest : public ::testing::Test, public StoreOnDos {
 protected:
  AtomicSaveTest() { WriteFile(Old()); }

  static std::string Old() {
    return EventFileBytes("7 ", {{"03/17/1993", "Wed c"}, {"03/15/1993", "Mon a"}, {"03/16/1993", "Tue b"}});
  }
  static std::string New() {
    return EventFileBytes("7 ", {{"03/15/1993", "Mon a"}, {"03/16/1993", "Tue b"}, {"03/17/1993", "Wed c"}});
  }

  // Loads and sorts, then saves with `hook` on vector n while the save runs.
  dos::ExecResult SortAndSave(
      uint8_t n, std::function<void(machine::Machine&, machine::FarPtr, machine::Registers&)> hook) {
    return RunMorvel([&](Morvel& m) {
      SortEventFile(m);
      machine::Machine& mach = m.machine();
      machine::FarPtr old = mach.Vector(n);
      mach.SetVector(n, m.InstallRoutine([&mach, old, hook](machine::Registers& r) { hook(mach, old, r); }));
      SaveTable(m);
      mach.SetVector(n, old);
    });
  }

  // What the next visit finds when it opens the file, and what lies beside it afterwards.
  std::string NextOpen() {
    Boot();
    uint16_t count = 0;
    RunMorvel([&](Morvel& m) {
      CountEvents(m);
      count = m.store().EventCount;
    });
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Names(), std::vector<std::string>{HostName}) << "nothing is left beside the file";
    return ReadFile();
  }
};

TEST_F(AtomicSaveTest, AWriteFailureAtAnyPointLeavesTheOldFileOrTheNewOne) {
  int replacedFrom = -1;
  for (int failFrom = 0;; ++failFrom) {
    SCOPED_TRACE("disk writes fail from the " + std::to_string(failFrom) + "th on");
    WriteFile(Old());
    int writes = 0;
    bool failed = false;
    SortAndSave(bios::DiskInt, [&](machine::Machine& mach, machine::FarPtr old, machine::Registers& r) {
      if (r.ah() == WriteSectors && writes++ >= failFrom) {
        failed = true;
        r.ah(WriteProtectedStatus);
        r.SetCarry(true);
        return;
      }
      mach.CallHandler(old, r);
    });
    std::string left = ReadFile();
    EXPECT_TRUE(left == Old() || left == New()) << left;
    if (left == New() && replacedFrom < 0) replacedFrom = failFrom;
    if (replacedFrom >= 0) {
      EXPECT_EQ(left, New()) << "a failure after the new file was complete keeps it";
    }
    EXPECT_EQ(NextOpen(), left);
    if (!failed) break;
    Boot();
  }
  EXPECT_GT(replacedFrom, 0) << "failures before the new file was complete kept the old one";
}

TEST_F(AtomicSaveTest, AStopAtAnyPointLeavesTheOldFileOrTheNewOne) {
  int replacedAt = -1;
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE("the machine stops at DOS call " + std::to_string(stopAt) + " of the save");
    WriteFile(Old());
    int calls = 0;
    bool stopped = false;
    try {
      SortAndSave(dos::DosInt, [&](machine::Machine& mach, machine::FarPtr old, machine::Registers& r) {
        if (calls++ == stopAt) throw machine::MachineStop{9};
        mach.CallHandler(old, r);
      });
    } catch (const machine::MachineStop&) {
      stopped = true;
    }
    std::string found = NextOpen();
    EXPECT_TRUE(found == Old() || found == New()) << found;
    if (found == New() && replacedAt < 0) replacedAt = stopAt;
    if (replacedAt >= 0) {
      EXPECT_EQ(found, New()) << "once in place, the new file stays";
    }
    if (!stopped) break;
    Boot();
  }
  EXPECT_GT(replacedAt, 0) << "stops before the new file was complete kept the old one";
}

// The first-run set-up's new file: a stop at any DOS call leaves no event file (the set-up asks
// again at the next start) or the whole one, never an empty or headless file.
TEST_F(AtomicSaveTest, AStopWhileANewFileIsCreatedLeavesNoFileOrTheWholeOne) {
  int whole = 0;
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE("the machine stops at DOS call " + std::to_string(stopAt) + " of the creation");
    std::filesystem::remove(Host(HostName));
    Boot();
    int calls = 0;
    bool stopped = false;
    try {
      RunMorvel([&](Morvel& m) {
        machine::Machine& mach = m.machine();
        machine::FarPtr old = mach.Vector(dos::DosInt);
        mach.SetVector(dos::DosInt, m.InstallRoutine([&mach, old, &calls, stopAt](machine::Registers& r) {
          if (calls++ == stopAt) throw machine::MachineStop{9};
          mach.CallHandler(old, r);
        }));
        CreateEventFile(m, "14 ");
        mach.SetVector(dos::DosInt, old);
      });
    } catch (const machine::MachineStop&) {
      stopped = true;
    }
    Boot();
    EXPECT_TRUE(Names().empty() || Names() == std::vector<std::string>{HostName})
        << "no scratch file is left";
    if (Exists(HostName)) {
      EXPECT_EQ(ReadFile(), "14 \r\n");
      ++whole;
    }
    if (!stopped) break;
  }
  EXPECT_EQ(whole, 1) << "only the creation that ran to its end left a file, and that one whole";
}

TEST_F(AtomicSaveTest, AFailedSaveLeavesItsErrorPendingForTheNextTestedOperation) {
  bool pending = false;
  auto result = RunMorvel([&](Morvel& m) {
    SortEventFile(m);
    machine::Machine& mach = m.machine();
    machine::FarPtr old = mach.Vector(bios::DiskInt);
    mach.SetVector(bios::DiskInt, m.InstallRoutine([&mach, old](machine::Registers& r) {
      if (r.ah() != WriteSectors) return mach.CallHandler(old, r);
      r.ah(WriteProtectedStatus);
      r.SetCarry(true);
    }));
    SaveTable(m);
    mach.SetVector(bios::DiskInt, old);
    pending = rt::IoPending(m);
    OpenEventFile(m, rt::Tested);
  });
  EXPECT_TRUE(pending);
  EXPECT_EQ(result.exitCode, 150) << "run-time error 150, disk is write-protected";
  EXPECT_EQ(ReadFile(), Old());
}

}  // namespace
}  // namespace morvel::testing
