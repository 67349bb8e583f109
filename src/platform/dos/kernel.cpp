#include "platform/dos/kernel.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/bios/bda.h"
#include "platform/bios/interrupts.h"
#include "platform/dos/calendar.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/memory_blocks.h"
#include "platform/dos/raw_terminal.h"

namespace dos {

namespace {

using machine::FarPtr;
using machine::Registers;
constexpr uint8_t Teletype = 0x0E;
constexpr uint8_t NormalAttribute = 0x07;

constexpr uint16_t CharDevice = 0x8000;
constexpr uint16_t IoctlSupported = 0x4000;
constexpr uint16_t StandardInput = 0x0001;
constexpr uint16_t StandardOutput = 0x0002;
constexpr uint16_t NullDevice = 0x0004;
constexpr uint16_t FastOutput = 0x0010;  // the console takes INT 29h
constexpr FarPtr EndOfChain{0xFFFF, 0xFFFF};
constexpr FarPtr NoPreviousPsp{0xFFFF, 0xFFFF};
constexpr uint8_t DiskHeaderIndex = 6;
constexpr uint8_t FirstPlainHeader = 7;

constexpr uint16_t MaxTopSegment = 0xA000;

FarPtr HeaderAddress(uint8_t header) {
  return {DataSegment, uint16_t(offsetof(DosData, devices) + header * sizeof(DeviceHeader))};
}

struct DeviceSpec {
  const char* name;
  DeviceKind kind;
  uint16_t attribute;
};
constexpr DeviceSpec StandardDevices[] = {
    {"CON", DeviceKind::Console, CharDevice | StandardInput | StandardOutput | FastOutput},
    {"NUL", DeviceKind::Null, CharDevice | NullDevice},
    {"PRN", DeviceKind::Printer, CharDevice},
    {"LPT1", DeviceKind::Printer, CharDevice},
    {"AUX", DeviceKind::Serial, CharDevice},
    {"COM1", DeviceKind::Serial, CharDevice},
};

// Function 59h's class, suggested action and locus for an error.
struct ErrorInfo {
  uint8_t errorClass, action, locus;
};
ErrorInfo InfoFor(Error e) {
  constexpr uint8_t OutOfResource = 1, Authorization = 3, Hardware = 5, Application = 7, NotFound = 8,
                    BadFormat = 9, Media = 11, Exists = 12, Unknown = 13;
  constexpr uint8_t Retry = 1, Abort = 4, Ignore = 6, User = 7;
  constexpr uint8_t UnknownLocus = 1, Block = 2, Memory = 5;
  switch (e) {
    case Error::FileNotFound:
    case Error::PathNotFound: return {NotFound, User, Block};
    case Error::TooManyOpenFiles: return {OutOfResource, Abort, UnknownLocus};
    case Error::AccessDenied: return {Authorization, User, UnknownLocus};
    case Error::McbDestroyed:
    case Error::InsufficientMemory:
    case Error::InvalidBlock: return {OutOfResource, Abort, Memory};
    case Error::BadFormat: return {BadFormat, User, Memory};
    case Error::FileExists: return {Exists, User, Block};
    case Error::FailOnInt24: return {Unknown, Abort, UnknownLocus};
    case Error::None: return {0, 0, 0};
    default:
      if (Code(e) >= Code(Error::WriteProtected) && Code(e) <= Code(Error::GeneralFailure)) {
        return {Code(e) == Code(Error::WriteProtected) ? Media : Hardware, Retry, Block};
      }
      return {Application, Ignore, UnknownLocus};
  }
}

}  // namespace

Kernel::Kernel(machine::Machine& m, Settings settings)
    : m_(m),
      settings_(std::move(settings)),
      driveC_(settings_.driveC, settings_.extendedAttributes, settings_.driveBytes),
      files_(MaxOpenFiles) {
  auto& mem = m_.memory();
  mem.Fill(FarPtr{DataSegment, 0}.Linear(), sizeof(DosData), 0);
  DosData& d = data();
  d.currentDrive = DriveC;
  d.versionMajor = settings_.versionMajor;
  d.versionMinor = settings_.versionMinor;
  d.year = settings_.date.year;
  d.month = settings_.date.month;
  d.day = settings_.date.day;
  driveC_.SetNotice([this](const std::string& text) { Tell(text); });
  InstallDevices();
  if (settings_.streams && settings_.streams->terminal >= 0) AddTerminalDevice();
  BuildRootPsp();
  d.currentPsp = RootPspSegment;
  d.dta = {RootPspSegment, TailOffset};
  uint32_t top = uint32_t(mem.Word(bios::bda::MemorySizeKb)) * 64;
  if (top == 0 || top > MaxTopSegment) top = MaxTopSegment;
  mcb::InitChain(mem, FirstMcbSegment, uint16_t(top));
  InstallVectors();
}

Kernel::~Kernel() {
  RemoveResidentsHiddenFiles();
  // A machine that stops is a power cut: files being made are lost, what stood before stays.
  for (auto& f : files_) {
    if (!f || f->fd < 0) continue;
    if (f->hostStream) continue;  // the host's to close
    if (f->beingMade) {
      HostDrive::Scratch scratch{f->fd, f->scratchName};
      driveC_.Drop(scratch);
    } else {
      ::close(f->fd);
    }
  }
}

// A hidden system file that a program still resident made, still hidden and system, holds
// that program's state (a swapped-out image, say), which means nothing once the machine is gone:
// left on the disk it would only keep what the program's memory held (texts, passwords) for
// anyone to read. Whatever else is on the drive stays.
void Kernel::RemoveResidentsHiddenFiles() {
  auto blocks = mcb::Walk(m_.memory(), FirstMcbSegment);
  if (!blocks.ok()) return;
  auto resident = [&](uint16_t psp) {
    return std::any_of(blocks.value.begin(), blocks.value.end(),
                       [psp](const mcb::Block& b) { return b.owner == psp && b.segment == psp; });
  };
  constexpr uint8_t HiddenSystem = attr::Hidden | attr::System;
  for (const MadeHidden& made : madeHidden_) {
    if (!resident(made.psp) || (driveC_.Attributes(made.host) & HiddenSystem) != HiddenSystem) continue;
    if (::unlink(made.host.c_str()) == 0) driveC_.Removed(made.host);
  }
}

void Kernel::InstallVectors() {
  auto& mem = m_.memory();
  m_.InstallRoutine(entry::Int20, [this](Registers&) { Terminate(0, ExitType::Normal); });
  m_.InstallRoutine(entry::Int21, [this](Registers& r) { Int21(r); });
  mem.SetByte(entry::Int22, machine::RetfOpcode);
  // Ctrl-C: carry set asks DOS to end the program.
  m_.InstallRoutine(entry::Int23, [](Registers& r) { r.SetCarry(true); });
  m_.InstallRoutine(entry::Int24, [this](Registers& r) { DefaultCriticalHandler(r); });
  mem.SetByte(entry::Int28, machine::IretOpcode);
  m_.InstallRoutine(entry::Int29, [this](Registers& r) {
    Registers v;
    v.ah(Teletype);
    v.al(r.al());
    v.bh(m_.memory().Byte(bios::bda::ActivePage));
    v.bl(NormalAttribute);
    m_.Interrupt(bios::VideoInt, v);
  });
  m_.InstallRoutine(entry::Int2F, [](Registers&) {});
  m_.InstallRoutine(entry::Int1B, [this](Registers&) { data().breakPending = 1; });
  m_.SetVector(TerminateInt, entry::Int20);
  m_.SetVector(DosInt, entry::Int21);
  m_.SetVector(TerminateAddressInt, entry::Int22);
  m_.SetVector(BreakInt, entry::Int23);
  m_.SetVector(CriticalInt, entry::Int24);
  m_.SetVector(IdleInt, entry::Int28);
  m_.SetVector(FastOutputInt, entry::Int29);
  m_.SetVector(MultiplexInt, entry::Int2F);
  m_.SetVector(bios::CtrlBreakInt, entry::Int1B);
}

void Kernel::InstallDevices() {
  DosData& d = data();
  uint8_t index = 0;
  for (const DeviceSpec& standard : StandardDevices) {
    devices_.push_back({standard.name, standard.kind, index});
    DeviceHeader& h = d.devices[index];
    h.attribute = standard.attribute;
    std::memset(h.name, ' ', sizeof h.name);
    std::memcpy(h.name, standard.name, std::strlen(standard.name));
    ++index;
  }
  DeviceHeader& disk = d.devices[DiskHeaderIndex];
  disk.attribute = 0;  // a block device
  disk.name[0] = 1;    // one unit
  // The chain from NUL, as DOS keeps it: NUL, then the others in order.
  uint8_t order[] = {1, 0, 2, 3, 4, 5, DiskHeaderIndex};
  for (size_t i = 0; i < std::size(order); ++i) {
    d.devices[order[i]].next = i + 1 < std::size(order) ? HeaderAddress(order[i + 1]) : EndOfChain;
  }
}

void Kernel::AddDevice(std::string_view name) {
  uint8_t header = uint8_t(FirstPlainHeader + (devices_.size() - std::size(StandardDevices)));
  if (header >= MaxDevices) throw machine::Fault("DOS has room for no more devices");
  DosData& d = data();
  DeviceHeader& h = d.devices[header];
  h.attribute = CharDevice | IoctlSupported;
  std::memset(h.name, ' ', sizeof h.name);
  std::memcpy(h.name, name.data(), std::min(name.size(), sizeof h.name));
  h.next = EndOfChain;
  // Linked in after the disk, the last of the chain so far.
  DeviceHeader* last = &d.devices[DiskHeaderIndex];
  while (!(last->next == EndOfChain)) last = &m_.memory().At<DeviceHeader>(last->next);
  last->next = HeaderAddress(header);
  devices_.push_back({std::string(name), DeviceKind::Plain, header});
}

FarPtr Kernel::DeviceHeaderAt(uint8_t index) const {
  return HeaderAddress(devices_[index].header);
}

FarPtr Kernel::DiskHeader() const {
  return HeaderAddress(DiskHeaderIndex);
}

Psp& Kernel::NewPsp(uint16_t segment, uint16_t blockEnd, uint16_t parent) {
  Psp& p = PspAt(segment);
  p = Psp{};
  p.int20[0] = machine::IntOpcode;
  p.int20[1] = TerminateInt;
  p.blockEnd = blockEnd;
  p.parentPsp = parent;
  std::memset(p.handles, UnusedHandle, sizeof p.handles);
  p.handleCount = HandleCount;
  p.handleTable = {segment, uint16_t(offsetof(Psp, handles))};
  p.previousPsp = NoPreviousPsp;
  p.dosVersion = uint16_t(settings_.versionMinor << 8 | settings_.versionMajor);
  p.dosCall[0] = machine::IntOpcode;
  p.dosCall[1] = DosInt;
  p.dosCall[2] = machine::RetfOpcode;
  p.tail[0] = char(TailEnd);
  return p;
}

// DOS's own PSP, the parent of the first program: the standard handles on CON, AUX and PRN.
void Kernel::BuildRootPsp() {
  Psp& p = NewPsp(RootPspSegment, FirstMcbSegment, RootPspSegment);
  uint8_t con = OpenDeviceFile(0, 2);
  uint8_t aux = OpenDeviceFile(4, 2);
  uint8_t prn = OpenDeviceFile(2, 1);
  p.handles[0] = p.handles[1] = p.handles[2] = con;
  p.handles[3] = aux;
  p.handles[4] = prn;
  files_[con]->refs = 3;
  files_[aux]->refs = 1;
  files_[prn]->refs = 1;
  if (settings_.streams) BindHostStreams(p);
}

uint8_t Kernel::OpenDeviceFile(uint8_t deviceIndex, uint8_t access) {
  OpenFile f;
  f.device = true;
  f.deviceIndex = deviceIndex;
  f.access = access;
  return PlaceFile(f);
}

uint8_t Kernel::PlaceFile(const OpenFile& f) {
  auto slot = std::find_if(files_.begin(), files_.end(), [](const auto& s) { return !s; });
  if (slot == files_.end()) return UnusedHandle;
  *slot = f;
  return uint8_t(slot - files_.begin());
}

void Kernel::InstallProgram(std::string_view dosPath, ProgramImage image) {
  auto p = path::Resolve(dosPath, DriveC, {});
  if (!p.ok()) throw machine::Fault("not a DOS path for a program: " + std::string(dosPath));
  programs_[p.value.Text()] = std::move(image);
}

FarPtr Kernel::CriticalErrorAddress() const {
  return {DataSegment, settings_.versionMajor < 3 ? CriticalErrorOffsetDos2 : CriticalErrorOffset};
}

void Kernel::SetLastError(Error e) {
  DosData& d = data();
  ErrorInfo info = InfoFor(e);
  d.lastError = Code(e);
  d.errorClass = info.errorClass;
  d.errorAction = info.action;
  d.errorLocus = info.locus;
}

std::string Kernel::GuestText(FarPtr at, size_t max) const {
  std::string text;
  for (size_t i = 0; i < max; ++i) {
    char c = char(m_.memory().Byte(at + uint32_t(i)));
    if (c == 0) break;
    text += c;
  }
  return text;
}

Result<path::DosPath> Kernel::ResolvePath(std::string_view text) const {
  const DosData& d = data();
  std::string_view directory(d.currentDirectory, strnlen(d.currentDirectory, DirectoryBytes));
  return path::Resolve(text, d.currentDrive, directory);
}

std::optional<uint8_t> Kernel::FindDevice(const path::DosPath& p) const {
  if (p.components.empty()) return std::nullopt;
  std::string_view base = path::BaseName(p.components.back());
  for (size_t i = 0; i < devices_.size(); ++i) {
    if (devices_[i].name == base) return uint8_t(i);
  }
  return std::nullopt;
}

Date Kernel::Today() {
  auto& mem = m_.memory();
  DosData& d = data();
  if (mem.Byte(bios::bda::TimerOverflow)) {
    mem.SetByte(bios::bda::TimerOverflow, 0);
    Date next = calendar::NextDay({d.year, d.month, d.day});
    d.year = next.year;
    d.month = next.month;
    d.day = next.day;
  }
  return {d.year, d.month, d.day};
}

Error Kernel::SetToday(Date date) {
  if (!calendar::Valid(date)) return Error::InvalidData;
  DosData& d = data();
  d.year = date.year;
  d.month = date.month;
  d.day = date.day;
  return Error::None;
}

}  // namespace dos
