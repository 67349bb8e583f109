// The BIOS's small services: INT 05h print screen, INT 13h disk, INT 14h serial ports and
// INT 17h printer. The machine has no disk controller, no serial port and at most one printer
// on LPT1; each service answers as a PC with that equipment would.
#include <optional>

#include "platform/bios/bda.h"
#include "platform/bios/bios.h"
#include "platform/bios/disk_bios.h"
#include "platform/bios/interrupts.h"

namespace bios {

namespace {

using machine::FarPtr;
using machine::Machine;
using machine::Memory;
using machine::PrinterPort;
using machine::Registers;

constexpr FarPtr PrintScreenEntry{RomSegment, ServiceRoutines + 0x000};
constexpr FarPtr DiskEntry{RomSegment, ServiceRoutines + 0x100};
constexpr FarPtr SerialEntry{RomSegment, ServiceRoutines + 0x200};
constexpr FarPtr PrinterEntry{RomSegment, ServiceRoutines + 0x300};
// One status byte per drive: 00h-03h, then 80h-83h.
constexpr FarPtr DiskFaultTable{RomSegment, ServiceRoutines + 0xF00};
constexpr uint8_t DriveSlots = 8;

// --- INT 17h printer.

// The status byte of the printer port, as INT 17h returns it in AH.
namespace printer {
constexpr uint8_t Timeout = 0x01;
constexpr uint8_t IoError = 0x08;
constexpr uint8_t Selected = 0x10;
constexpr uint8_t OutOfPaper = 0x20;
constexpr uint8_t NotBusy = 0x80;
}  // namespace printer
constexpr uint8_t PrinterReady = printer::NotBusy | printer::Selected;  // 90h
constexpr uint8_t PrinterOffline = printer::IoError;                    // busy, not selected
constexpr uint8_t PrintFailed = printer::Timeout | printer::IoError;    // the byte was not taken

constexpr uint16_t Lpt1Port = 0x0378;
constexpr uint8_t LptCount = 3;
constexpr uint8_t PrinterTimeoutCount = 0x14;  // 0040:0078, the BIOS's busy-wait count per port

enum class PrinterFunction : uint8_t { Print = 0x00, Init = 0x01, Status = 0x02 };

uint8_t PrinterStatus(const PrinterPort* p) {
  return p && p->Ready() ? PrinterReady : PrinterOffline;
}

uint8_t PrintByte(PrinterPort* p, uint8_t byte) {
  if (!p || !p->Ready()) return PrintFailed;
  return p->Write(byte) ? PrinterReady : PrintFailed;
}

// DX selects LPT1-3; a port the data area lists as 0 is not installed and the call returns
// with AH unchanged. Only LPT1 has the machine's printer behind it.
void PrinterService(Machine& m, Registers& r) {
  if (r.dx >= LptCount || m.memory().Word(bda::LptPorts + uint32_t(r.dx * 2)) == 0) return;
  PrinterPort* p = r.dx == 0 ? m.printer() : nullptr;
  switch (PrinterFunction(r.ah())) {
    case PrinterFunction::Print: r.ah(PrintByte(p, r.al())); break;
    case PrinterFunction::Init:
    case PrinterFunction::Status: r.ah(PrinterStatus(p)); break;
    default: break;
  }
}

// --- INT 05h print screen.

constexpr uint8_t PrintScreenIdle = 0x00;
constexpr uint8_t PrintScreenBusy = 0x01;
constexpr uint8_t PrintScreenError = 0xFF;
// The print screen routine gives up on these bits, as the PC BIOS does.
constexpr uint8_t PrinterErrors = printer::Timeout | printer::IoError | printer::OutOfPaper;

constexpr uint8_t MonoMode = 7;
constexpr uint16_t MonoSegment = 0xB000;
constexpr uint16_t ColourSegment = 0xB800;
constexpr uint16_t DefaultColumns = 80;
constexpr uint8_t DefaultRows = 25;  // the data area holds rows - 1 only on EGA and later
constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t LineFeed = 0x0A;

struct TextPage {
  FarPtr start;
  uint16_t columns;
  uint8_t rows;
};

TextPage ActivePage(const Memory& mem) {
  uint16_t segment = mem.Byte(bda::VideoMode) == MonoMode ? MonoSegment : ColourSegment;
  uint16_t columns = mem.Word(bda::ScreenColumns);
  uint8_t rowsMinusOne = mem.Byte(bda::RowsMinusOne);
  return {{segment, mem.Word(bda::PageStart)},
          columns ? columns : DefaultColumns,
          rowsMinusOne ? uint8_t(rowsMinusOne + 1) : DefaultRows};
}

// Through the live vector, so a printer hook sees the characters.
bool PrintThroughBios(Machine& m, uint8_t ch) {
  Registers r;
  r.ah(uint8_t(PrinterFunction::Print));
  r.al(ch);
  r.dx = 0;
  m.Interrupt(PrinterInt, r);
  return !(r.ah() & PrinterErrors);
}

bool PrintPage(Machine& m, const TextPage& page) {
  const Memory& mem = m.memory();
  for (uint8_t row = 0; row < page.rows; ++row) {
    for (uint16_t column = 0; column < page.columns; ++column) {
      uint32_t cell = (uint32_t(row) * page.columns + column) * 2;
      if (!PrintThroughBios(m, mem.Byte(page.start + cell))) return false;
    }
    if (!PrintThroughBios(m, CarriageReturn) || !PrintThroughBios(m, LineFeed)) return false;
  }
  return true;
}

// INT 05h: the text of the active page, row by row. 0050:0000 says a print is under way, so a
// second Print Screen meanwhile does nothing; it ends 0, or FFh when the printer failed.
void PrintScreen(Machine& m) {
  Memory& mem = m.memory();
  if (mem.Byte(bda::PrintScreenStatus) == PrintScreenBusy) return;
  mem.SetByte(bda::PrintScreenStatus, PrintScreenBusy);
  m.Sti();
  bool printed = PrintPage(m, ActivePage(mem));
  mem.SetByte(bda::PrintScreenStatus, printed ? PrintScreenIdle : PrintScreenError);
}

// --- INT 13h disk. There is no disk controller: a transfer moves no data and succeeds, unless
// the drive was given a fault. One status byte, 0040:0074, records the last operation. A
// transfer takes the machine's diskOperationTicks, waited for with interrupts enabled, as a
// BIOS waits for the controller's interrupt, so the timer ticks while the service is busy.

enum class DiskFunction : uint8_t { Reset = 0x00, Status = 0x01, Read = 0x02, Write = 0x03, Verify = 0x04 };

std::optional<uint8_t> DriveSlot(uint8_t drive) {
  constexpr uint8_t FirstHardDisk = 0x80;
  constexpr uint8_t DrivesPerKind = 4;
  if (drive < DrivesPerKind) return drive;
  if (drive >= FirstHardDisk && drive < FirstHardDisk + DrivesPerKind) {
    return uint8_t(drive - FirstHardDisk + DrivesPerKind);
  }
  return std::nullopt;
}

// A drive the BIOS has no slot for answers nothing: it times out.
uint8_t DiskOperationStatus(DiskFunction f, std::optional<uint8_t> fault) {
  if (!fault) return disk::Timeout;
  switch (f) {
    case DiskFunction::Reset: return disk::Ok;
    case DiskFunction::Read:
    case DiskFunction::Verify: return *fault == disk::WriteProtected ? disk::Ok : *fault;
    case DiskFunction::Write: return *fault;
    default: return disk::BadCommand;
  }
}

void DiskService(Machine& m, Registers& r) {
  Memory& mem = m.memory();
  DiskFunction f = DiskFunction(r.ah());
  if (f == DiskFunction::Status) {
    // Some BIOSes answer in AL, others in AH: both hold it.
    uint8_t last = mem.Byte(bda::DiskStatus);
    r.ah(last);
    r.al(last);
    r.SetCarry(last != disk::Ok);
    return;
  }
  std::optional<uint8_t> slot = DriveSlot(r.dl());
  std::optional<uint8_t> fault;
  if (slot) fault = mem.Byte(DiskFaultTable + *slot);
  bool transfer = f == DiskFunction::Read || f == DiskFunction::Write || f == DiskFunction::Verify;
  if (transfer && slot && m.config().diskOperationTicks > 0) {
    m.Sti();
    m.DelayTicks(m.config().diskOperationTicks);
  }
  uint8_t status = DiskOperationStatus(f, fault);
  mem.SetByte(bda::DiskStatus, status);
  r.ah(status);
  r.SetCarry(status != disk::Ok);
  if (transfer && status != disk::Ok) r.al(0);  // AL: sectors transferred, all of them or none
}

// --- INT 14h serial. No port is installed: every call times out.

constexpr uint8_t SerialTimeout = 0x80;  // line status bit 7
enum class SerialFunction : uint8_t { Init = 0x00, Send = 0x01, Receive = 0x02, Status = 0x03 };

void SerialService(Registers& r) {
  SerialFunction f = SerialFunction(r.ah());
  if (r.ah() > uint8_t(SerialFunction::Status)) return;
  if (f == SerialFunction::Init || f == SerialFunction::Status) r.al(0);  // modem status: no lines
  r.ah(SerialTimeout);
}

// Equipment word: bits 14-15 the number of printers, bits 9-11 the number of serial ports.
constexpr uint16_t PrinterCountMask = 0xC000;
constexpr uint16_t OnePrinter = 0x4000;
constexpr uint16_t SerialCountMask = 0x0E00;

}  // namespace

void SetDiskFault(Machine& m, uint8_t drive, uint8_t status) {
  if (auto slot = DriveSlot(drive)) m.memory().SetByte(DiskFaultTable + *slot, status);
}

void InstallServiceBios(Machine& m) {
  Memory& mem = m.memory();
  for (uint32_t i = 0; i < 4; ++i) mem.SetWord(bda::ComPorts + i * 2, 0);
  mem.SetWord(bda::LptPorts, Lpt1Port);
  for (uint32_t i = 1; i < LptCount; ++i) mem.SetWord(bda::LptPorts + i * 2, 0);
  for (uint32_t i = 0; i < LptCount; ++i) mem.SetByte(bda::PrinterTimeouts + i, PrinterTimeoutCount);
  uint16_t equipment = mem.Word(bda::EquipmentWord);
  mem.SetWord(bda::EquipmentWord, uint16_t((equipment & ~(PrinterCountMask | SerialCountMask)) | OnePrinter));
  mem.SetByte(bda::DiskStatus, disk::Ok);
  mem.SetByte(bda::PrintScreenStatus, PrintScreenIdle);
  mem.Fill(DiskFaultTable.Linear(), DriveSlots, disk::Ok);

  m.InstallRoutine(PrintScreenEntry, [&m](Registers&) { PrintScreen(m); });
  m.InstallRoutine(DiskEntry, [&m](Registers& r) { DiskService(m, r); });
  m.InstallRoutine(SerialEntry, [](Registers& r) { SerialService(r); });
  m.InstallRoutine(PrinterEntry, [&m](Registers& r) { PrinterService(m, r); });
  m.SetVector(PrintScreenInt, PrintScreenEntry);
  m.SetVector(DiskInt, DiskEntry);
  m.SetVector(SerialInt, SerialEntry);
  m.SetVector(PrinterInt, PrinterEntry);
}

}  // namespace bios
