// Critical errors (INT 24h) and Ctrl-C (INT 23h): raised through their vectors, answered as the
// handler says. The default INT 24h handler is the one the command interpreter gives DOS.
#include "platform/bios/interrupts.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/kernel.h"

namespace dos {

namespace {

using machine::FarPtr;
using machine::Registers;
constexpr uint8_t ReadSectors = 0x02;
constexpr uint8_t WriteSectors = 0x03;
constexpr uint8_t FirstHardDisk = 0x80;

// INT 24h's AH.
constexpr uint8_t WriteOperation = 0x01;
constexpr uint8_t AreaShift = 1;
constexpr uint8_t FailAllowed = 0x08;
constexpr uint8_t RetryAllowed = 0x10;
constexpr uint8_t IgnoreAllowed = 0x20;
constexpr uint8_t NotDisk = 0x80;

// INT 24h's DI, the device driver error codes.
namespace critical {
constexpr uint8_t WriteProtect = 0x00;
constexpr uint8_t NotReady = 0x02;
constexpr uint8_t UnknownCommand = 0x03;
constexpr uint8_t DataError = 0x04;
constexpr uint8_t SeekError = 0x06;
constexpr uint8_t SectorNotFound = 0x08;
constexpr uint8_t GeneralFailure = 0x0C;
}  // namespace critical

// INT 13h statuses.
namespace bios_status {
constexpr uint8_t BadCommand = 0x01;
constexpr uint8_t AddressMark = 0x02;
constexpr uint8_t WriteProtected = 0x03;
constexpr uint8_t SectorNotFound = 0x04;
constexpr uint8_t BadCrc = 0x10;
constexpr uint8_t SeekFailed = 0x40;
constexpr uint8_t Timeout = 0x80;
}  // namespace bios_status

uint8_t CriticalCodeFor(uint8_t biosStatus) {
  switch (biosStatus) {
    case bios_status::WriteProtected: return critical::WriteProtect;
    case bios_status::Timeout: return critical::NotReady;
    case bios_status::BadCommand: return critical::UnknownCommand;
    case bios_status::BadCrc: return critical::DataError;
    case bios_status::SeekFailed: return critical::SeekError;
    case bios_status::SectorNotFound:
    case bios_status::AddressMark: return critical::SectorNotFound;
    default: return critical::GeneralFailure;
  }
}

// The handler's first words for each code, as "Not ready error reading drive C".
constexpr const char* ErrorTexts[] = {
    "Write protect", "Bad unit",         "Not ready", "Bad command", "Data",       "Bad call format", "Seek",
    "Non-DOS disk",  "Sector not found", "No paper",  "Write fault", "Read fault", "General failure",
};

// The critical-error flag at 1 for the life of a scope.
class CriticalScope {
 public:
  CriticalScope(machine::Memory& mem, FarPtr flag) : mem_(mem), flag_(flag), saved_(mem.Byte(flag)) {
    mem.SetByte(flag, 1);
  }
  ~CriticalScope() { mem_.SetByte(flag_, saved_); }
  CriticalScope(const CriticalScope&) = delete;
  CriticalScope& operator=(const CriticalScope&) = delete;

 private:
  machine::Memory& mem_;
  FarPtr flag_;
  uint8_t saved_;
};

}  // namespace

CriticalAnswer Kernel::RaiseCriticalError(uint8_t ah, uint8_t drive, uint8_t code, FarPtr header) {
  if (settings_.versionMajor < 3) ah = uint8_t(ah & ~FailAllowed);
  Registers r;
  r.ah(ah);
  r.al(drive);
  r.di = code;
  r.bp = header.seg;
  r.si = header.off;
  {
    OutsideDosScope outside(*this);
    CriticalScope flag(m_.memory(), CriticalErrorAddress());
    m_.Interrupt(CriticalInt, r);
  }
  auto answer = CriticalAnswer(r.al());
  if (r.al() > uint8_t(CriticalAnswer::Fail)) answer = CriticalAnswer::Abort;
  // DOS 3 on: an answer that was not offered turns into the nearest one that was.
  if (answer == CriticalAnswer::Ignore && !(ah & IgnoreAllowed)) answer = CriticalAnswer::Fail;
  if (answer == CriticalAnswer::Retry && !(ah & RetryAllowed)) answer = CriticalAnswer::Fail;
  if (answer == CriticalAnswer::Fail && !(ah & FailAllowed)) answer = CriticalAnswer::Abort;
  if (answer == CriticalAnswer::Abort) Terminate(0, ExitType::CriticalError);
  if (answer == CriticalAnswer::Fail) SetLastError(Error(Code(Error::WriteProtected) + code));
  return answer;
}

DiskOutcome Kernel::TouchDisk(uint8_t drive, bool write, DiskArea area) {
  for (;;) {
    Registers r;
    r.ah(write ? WriteSectors : ReadSectors);
    r.al(1);
    r.cx = 1;  // cylinder 0, sector 1
    r.dh(0);
    r.dl(uint8_t(FirstHardDisk + (drive - DriveC)));
    r.es = DataSegment;
    r.bx = uint16_t(offsetof(DosData, sectorBuffer));
    m_.Interrupt(bios::DiskInt, r);
    if (!r.Carry()) return DiskOutcome::Proceed;
    uint8_t ah = uint8_t((write ? WriteOperation : 0) | uint8_t(area) << AreaShift | FailAllowed |
                         RetryAllowed | IgnoreAllowed);
    switch (RaiseCriticalError(ah, drive, CriticalCodeFor(r.ah()), DiskHeader())) {
      case CriticalAnswer::Retry: continue;
      case CriticalAnswer::Ignore: return DiskOutcome::Ignored;
      default: return DiskOutcome::Failed;
    }
  }
}

DiskOutcome Kernel::DeviceFault(uint8_t deviceIndex, bool write, uint8_t code) {
  uint8_t ah = uint8_t(NotDisk | (write ? WriteOperation : 0) | FailAllowed | RetryAllowed | IgnoreAllowed);
  switch (RaiseCriticalError(ah, 0, code, DeviceHeaderAt(deviceIndex))) {
    case CriticalAnswer::Retry: return DiskOutcome::Proceed;  // the caller tries again
    case CriticalAnswer::Ignore: return DiskOutcome::Ignored;
    default: return DiskOutcome::Failed;
  }
}

void Kernel::ControlC() {
  data().breakPending = 0;
  WriteText("^C\r\n");
  Registers r;
  r.SetCarry(false);
  {
    OutsideDosScope outside(*this);
    m_.Interrupt(BreakInt, r);
  }
  if (r.Carry()) Terminate(0, ExitType::CtrlC);
}

void Kernel::DefaultCriticalHandler(Registers& r) {
  uint8_t ah = r.ah();
  uint8_t code = uint8_t(r.di);
  std::string message = "\r\n";
  message += code < std::size(ErrorTexts) ? ErrorTexts[code] : ErrorTexts[critical::GeneralFailure];
  message += (ah & WriteOperation) ? " error writing " : " error reading ";
  if (ah & NotDisk) {
    const auto& header = m_.memory().At<DeviceHeader>({r.bp, r.si});
    std::string name(header.name, sizeof header.name);
    message += "device " + name.substr(0, name.find_last_not_of(' ') + 1);
  } else {
    message += "drive ";
    message += char('A' + r.al());
  }
  message += "\r\nAbort";
  if (ah & RetryAllowed) message += ", Retry";
  if (ah & IgnoreAllowed) message += ", Ignore";
  if (ah & FailAllowed) message += ", Fail";
  message += "?";
  auto say = [this](std::string_view text) {
    for (char c : text) {
      Registers out;
      out.ah(uint8_t(DosFunction::WriteChar));
      out.dl(uint8_t(c));
      m_.Interrupt(DosInt, out);
    }
  };
  say(message);
  for (;;) {
    Registers in;
    in.ah(uint8_t(DosFunction::ReadKeyRaw));
    m_.Interrupt(DosInt, in);
    char key = char(in.al() >= 'a' && in.al() <= 'z' ? in.al() - 'a' + 'A' : in.al());
    CriticalAnswer answer;
    if (key == 'A') {
      answer = CriticalAnswer::Abort;
    } else if (key == 'R' && (ah & RetryAllowed)) {
      answer = CriticalAnswer::Retry;
    } else if (key == 'I' && (ah & IgnoreAllowed)) {
      answer = CriticalAnswer::Ignore;
    } else if (key == 'F' && (ah & FailAllowed)) {
      answer = CriticalAnswer::Fail;
    } else {
      continue;
    }
    say(std::string(1, key) + "\r\n");
    r.al(uint8_t(answer));
    return;
  }
}

}  // namespace dos
