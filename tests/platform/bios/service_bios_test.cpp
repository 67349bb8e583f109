#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/bios/bare_bios.h"
#include "platform/bios/bda.h"
#include "platform/bios/bios.h"
#include "platform/bios/disk_bios.h"
#include "support/interrupt_call.h"

namespace {

using machine::FarPtr;
using machine::Registers;
namespace bda = bios::bda;

class FakePrinter : public machine::PrinterPort {
 public:
  bool Ready() const override { return ready; }
  bool Write(uint8_t byte) override {
    if (acceptLeft == 0) return false;
    if (acceptLeft > 0) --acceptLeft;
    printed.push_back(char(byte));
    return true;
  }

  bool ready = true;
  int acceptLeft = -1;  // bytes taken before the printer fails; -1: never fails
  std::string printed;
};

struct ServicePc {
  ServicePc() {
    bios_test::PointVectorsAtIret(m);
    bios::InstallServiceBios(m);
  }
  Registers Int(uint8_t n, uint16_t ax, uint16_t dx = 0, uint16_t cx = 0) {
    return testing_support::Int(m, n, {.ax = ax, .cx = cx, .dx = dx});
  }

  machine::Machine m;
};

TEST(ServiceBios, PowerOnDataArea) {
  ServicePc pc;
  const auto& mem = pc.m.memory();
  EXPECT_EQ(mem.Word(bda::LptPorts), 0x0378);
  EXPECT_EQ(mem.Word(bda::LptPorts + 2), 0);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(mem.Word(bda::ComPorts + i * 2), 0) << "COM" << i + 1;
  EXPECT_EQ(mem.Word(bda::EquipmentWord) & 0xC000, 0x4000) << "one printer";
  EXPECT_EQ(mem.Word(bda::EquipmentWord) & 0x0E00, 0) << "no serial port";
  EXPECT_EQ(mem.Byte(bda::DiskStatus), 0);
  EXPECT_EQ(mem.Byte(bda::PrintScreenStatus), 0);
}

// --- INT 17h.

enum class PrinterState { Absent, Offline, Ready, Failing };

struct PrinterCase {
  const char* intent;
  PrinterState state;
  uint16_t ax;
  uint16_t dx;
  uint8_t ah;
  std::string printed;
};

TEST(ServiceBios, PrinterStatusBits) {
  // clang-format off
  const std::vector<PrinterCase> cases = {
      {"print on a ready printer: not busy, selected", PrinterState::Ready, 0x0041, 0, 0x90, "A"},
      {"print with no printer: timeout and I/O error", PrinterState::Absent, 0x0041, 0, 0x09, ""},
      {"print on an offline printer", PrinterState::Offline, 0x0041, 0, 0x09, ""},
      {"a byte the printer refuses", PrinterState::Failing, 0x0041, 0, 0x09, ""},
      {"status of a ready printer", PrinterState::Ready, 0x0200, 0, 0x90, ""},
      {"status offline: busy, not selected, I/O error", PrinterState::Offline, 0x0200, 0, 0x08, ""},
      {"status with no printer", PrinterState::Absent, 0x0200, 0, 0x08, ""},
      {"init answers the status", PrinterState::Ready, 0x0100, 0, 0x90, ""},
      {"LPT2 is not installed: AH unchanged", PrinterState::Ready, 0x0041, 1, 0x00, ""},
      {"a port number past LPT3: AH unchanged", PrinterState::Ready, 0x0200, 7, 0x02, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    ServicePc pc;
    FakePrinter printer;
    printer.ready = c.state != PrinterState::Offline;
    if (c.state == PrinterState::Failing) printer.acceptLeft = 0;
    if (c.state != PrinterState::Absent) pc.m.SetPrinter(&printer);
    EXPECT_EQ(pc.Int(0x17, c.ax, c.dx).ah(), c.ah) << c.intent;
    EXPECT_EQ(printer.printed, c.printed) << c.intent;
  }
}

TEST(ServiceBios, PrinterWithItsPortRemovedFromTheDataArea) {
  ServicePc pc;
  FakePrinter printer;
  pc.m.SetPrinter(&printer);
  pc.m.memory().SetWord(bda::LptPorts, 0);
  EXPECT_EQ(pc.Int(0x17, 0x0041).ah(), 0x00);
  EXPECT_EQ(printer.printed, "");
}

// --- INT 05h.

struct ScreenPc : ServicePc {
  // A text page of two rows of four columns at page offset 10h.
  ScreenPc(uint8_t mode, uint16_t segment) : segment(segment) {
    auto& mem = m.memory();
    mem.SetByte(bda::VideoMode, mode);
    mem.SetWord(bda::ScreenColumns, 4);
    mem.SetByte(bda::RowsMinusOne, 1);
    mem.SetWord(bda::PageStart, 0x0010);
    const char* text = "ABCDEFGH";
    for (uint16_t i = 0; i < 8; ++i) {
      mem.SetByte({segment, uint16_t(0x10 + i * 2)}, uint8_t(text[i]));
      mem.SetByte({segment, uint16_t(0x11 + i * 2)}, 0x07);
    }
    m.SetPrinter(&printer);
  }
  uint16_t segment;
  FakePrinter printer;
};

TEST(ServiceBios, PrintScreenPrintsTheActivePage) {
  struct Case {
    const char* intent;
    uint8_t mode;
    uint16_t segment;
  };
  for (const Case& c : {Case{"colour text", 3, 0xB800}, Case{"monochrome text", 7, 0xB000}}) {
    ScreenPc pc(c.mode, c.segment);
    pc.Int(0x05, 0);
    EXPECT_EQ(pc.printer.printed, "ABCD\r\nEFGH\r\n") << c.intent;
    EXPECT_EQ(pc.m.memory().Byte(bda::PrintScreenStatus), 0) << c.intent;
  }
}

TEST(ServiceBios, PrintScreenGoesThroughInt17AndMarksItsProgress) {
  ScreenPc pc(3, 0xB800);
  FarPtr bios = pc.m.Vector(0x17);
  FarPtr hook{0x5000, 0x0000};
  std::vector<uint8_t> statusSeen;
  pc.m.InstallRoutine(hook, [&](Registers& r) {
    statusSeen.push_back(pc.m.memory().Byte(bda::PrintScreenStatus));
    pc.m.CallHandler(bios, r);
  });
  pc.m.SetVector(0x17, hook);
  pc.Int(0x05, 0);
  EXPECT_EQ(statusSeen, std::vector<uint8_t>(12, 1));
  EXPECT_EQ(pc.printer.printed, "ABCD\r\nEFGH\r\n");
}

TEST(ServiceBios, PrintScreenStopsAtAPrinterError) {
  ScreenPc pc(3, 0xB800);
  pc.printer.acceptLeft = 2;
  pc.Int(0x05, 0);
  EXPECT_EQ(pc.printer.printed, "AB");
  EXPECT_EQ(pc.m.memory().Byte(bda::PrintScreenStatus), 0xFF);

  pc.printer.acceptLeft = -1;
  pc.Int(0x05, 0);
  EXPECT_EQ(pc.printer.printed, "ABABCD\r\nEFGH\r\n") << "after an error the next print screen runs";
}

TEST(ServiceBios, PrintScreenDoesNothingWhileOneIsUnderWay) {
  ScreenPc pc(3, 0xB800);
  pc.m.memory().SetByte(bda::PrintScreenStatus, 1);
  pc.Int(0x05, 0);
  EXPECT_EQ(pc.printer.printed, "");
  EXPECT_EQ(pc.m.memory().Byte(bda::PrintScreenStatus), 1);
}

// --- INT 13h.

struct DiskCase {
  const char* intent;
  std::optional<uint8_t> fault;  // given to the drive before the call
  uint8_t function;
  uint8_t drive;
  uint8_t ah;
  bool carry;
  uint8_t al;  // the call asks for 3 sectors
};

TEST(ServiceBios, DiskOperationsAndFaults) {
  using namespace bios::disk;
  const std::vector<DiskCase> cases = {
      {"reset", std::nullopt, 0x00, 0x00, Ok, false, 3},
      {"read from the hard disk", std::nullopt, 0x02, 0x80, Ok, false, 3},
      {"write to a floppy", std::nullopt, 0x03, 0x01, Ok, false, 3},
      {"verify", std::nullopt, 0x04, 0x80, Ok, false, 3},
      {"write to a write-protected disk", WriteProtected, 0x03, 0x00, WriteProtected, true, 0},
      {"read from a write-protected disk", WriteProtected, 0x02, 0x00, Ok, false, 3},
      {"verify on a write-protected disk", WriteProtected, 0x04, 0x00, Ok, false, 3},
      {"read from a drive that is not ready", Timeout, 0x02, 0x83, Timeout, true, 0},
      {"write to a drive that is not ready", Timeout, 0x03, 0x83, Timeout, true, 0},
      {"reset of a drive that is not ready", Timeout, 0x00, 0x83, Ok, false, 3},
      {"a drive the BIOS has no slot for", std::nullopt, 0x02, 0x05, Timeout, true, 0},
      {"a function the BIOS does not have", std::nullopt, 0x08, 0x80, BadCommand, true, 3},
  };
  for (const auto& c : cases) {
    ServicePc pc;
    if (c.fault) bios::SetDiskFault(pc.m, c.drive, *c.fault);
    Registers r = pc.Int(0x13, uint16_t(c.function << 8 | 3), c.drive);
    EXPECT_EQ(r.ah(), c.ah) << c.intent;
    EXPECT_EQ(r.Carry(), c.carry) << c.intent;
    EXPECT_EQ(r.al(), c.al) << c.intent;
    EXPECT_EQ(pc.m.memory().Byte(bda::DiskStatus), c.ah) << c.intent;
  }
}

TEST(ServiceBios, DiskStatusReportsTheLastOperationAndFaultsCanBeCleared) {
  ServicePc pc;
  bios::SetDiskFault(pc.m, 0x80, bios::disk::Timeout);
  pc.Int(0x13, 0x0201, 0x0080);
  Registers status = pc.Int(0x13, 0x0100, 0x0080);
  EXPECT_EQ(status.ah(), bios::disk::Timeout);
  EXPECT_TRUE(status.Carry());
  EXPECT_EQ(pc.m.memory().Byte(bda::DiskStatus), bios::disk::Timeout) << "asking does not clear it";

  EXPECT_FALSE(pc.Int(0x13, 0x0201, 0x0000).Carry()) << "other drives are not affected";
  bios::SetDiskFault(pc.m, 0x80, bios::disk::Ok);
  EXPECT_FALSE(pc.Int(0x13, 0x0201, 0x0080).Carry());
  Registers cleared = pc.Int(0x13, 0x0100, 0x0080);
  EXPECT_EQ(cleared.ah(), bios::disk::Ok);
  EXPECT_FALSE(cleared.Carry());
}

// A disk transfer that takes time: the timer ticks while the disk service is busy, with
// interrupts enabled inside it, and the caller's interrupt flag is back afterwards.
TEST(ServiceBios, ADiskTransferLastsTheMachinesDiskOperationTicks) {
  struct Case {
    const char* intent;
    uint16_t setting;
    uint8_t function;
    uint8_t drive;
    uint32_t ticks;  // that pass inside the call
  };
  const std::vector<Case> cases = {
      {"a read lasts the setting", 3, 0x02, 0x80, 3},
      {"so does a write", 3, 0x03, 0x80, 3},
      {"and a verify", 2, 0x04, 0x00, 2},
      {"a failing transfer takes as long as a good one", 1, 0x03, 0x81, 1},
      {"a reset is at once", 3, 0x00, 0x80, 0},
      {"asking the status is at once", 3, 0x01, 0x80, 0},
      {"a drive the BIOS has no slot for times out at once", 3, 0x02, 0x05, 0},
      {"without the setting a transfer is at once", 0, 0x02, 0x80, 0},
  };
  for (const auto& c : cases) {
    machine::Machine m({.diskOperationTicks = c.setting});
    bios_test::PointVectorsAtIret(m);
    bios::InstallServiceBios(m);
    bios::InstallTimerBios(m);
    bios::SetDiskFault(m, 0x81, bios::disk::WriteProtected);
    bool busy = false;
    std::vector<bool> busyAtTick;
    constexpr FarPtr DiskHook{0x5000, 0x0000}, TickHook{0x5000, 0x0010};
    FarPtr disk = m.Vector(0x13);
    m.InstallRoutine(DiskHook, [&](Registers& r) {
      busy = true;
      m.CallHandler(disk, r);
      busy = false;
    });
    m.SetVector(0x13, DiskHook);
    m.InstallRoutine(TickHook, [&](Registers&) { busyAtTick.push_back(busy); });
    m.SetVector(0x1C, TickHook);

    m.Cli();
    Registers r;
    r.ax = uint16_t(c.function << 8 | 1);
    r.dx = c.drive;
    m.Interrupt(0x13, r);
    EXPECT_EQ(busyAtTick, std::vector<bool>(c.ticks, true)) << c.intent << ": every tick inside the service";
    EXPECT_EQ(m.memory().Dword(bda::TimerTicks), c.ticks) << c.intent;
    EXPECT_FALSE(m.InterruptsEnabled()) << c.intent << ": the caller's flag is back";
  }
}

// --- INT 14h.

TEST(ServiceBios, SerialPortsTimeOut) {
  for (uint8_t function = 0; function <= 3; ++function) {
    ServicePc pc;
    Registers r = pc.Int(0x14, uint16_t(function << 8 | 0x41));
    EXPECT_EQ(r.ah(), 0x80) << "function " << int(function);
  }
}

}  // namespace
