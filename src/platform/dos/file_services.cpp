// File handles, attributes, rename, delete, free space and the current directory, over drive C:
// on its host folder and the character devices.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/bios/interrupts.h"
#include "platform/dos/kernel.h"

namespace dos {

namespace fs = std::filesystem;

namespace {

using machine::FarPtr;
using machine::Registers;

constexpr uint8_t AccessMask = 0x07;
constexpr uint8_t ReadAccess = 0;
constexpr uint8_t WriteAccess = 1;
constexpr uint8_t ReadWriteAccess = 2;
constexpr uint8_t NoInherit = 0x80;

using bios::PrinterInt;
using bios::SerialInt;
constexpr uint8_t PrintChar = 0x00;
constexpr uint8_t PrinterStatusFn = 0x02;
constexpr uint8_t SerialSend = 0x01;
constexpr uint8_t SerialReceive = 0x02;
constexpr uint8_t PrinterTimeout = 0x01;
constexpr uint8_t PrinterIoError = 0x08;
constexpr uint8_t PrinterOutOfPaper = 0x20;
constexpr uint8_t PrinterNotBusy = 0x80;
constexpr uint8_t OutOfPaperCode = 0x09;
constexpr uint8_t WriteFaultCode = 0x0A;

// IOCTL 00h's device information word.
constexpr uint16_t InfoCharDevice = 0x0080;
constexpr uint16_t InfoNotEof = 0x0040;
constexpr uint16_t InfoSpecial = 0x0010;     // takes INT 29h output
constexpr uint16_t InfoDeviceBits = 0x000F;  // standard input, output, NUL, clock
constexpr uint16_t InfoIoctl = 0x4000;
constexpr uint16_t InfoRaw = 0x0020;        // a device's binary mode
constexpr uint16_t InfoFileClean = 0x0040;  // a file not written since it was opened
constexpr uint8_t Ready = 0xFF;
constexpr uint8_t NotReady = 0x00;

// A transfer stays inside the buffer's segment, as a real-mode buffer does.
uint16_t FitInSegment(FarPtr buffer, uint16_t count) {
  uint32_t room = 0x10000u - buffer.off;
  return uint16_t(std::min<uint32_t>(count, room));
}

// The bytes of a write at the file's position that the drive's room can take: overwriting
// costs nothing, growing the file costs what it grows by.
uint16_t FitOnDisk(int fd, uint16_t count, uint64_t room) {
  if (room == HostDrive::Unlimited) return count;
  struct stat st;
  off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || ::fstat(fd, &st) != 0) return count;
  uint64_t end = uint64_t(at) + count;
  uint64_t size = uint64_t(st.st_size);
  uint64_t growth = end > size ? end - size : 0;
  return growth > room ? uint16_t(count - (growth - room)) : count;
}

bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

}  // namespace

Result<uint8_t> Kernel::FileOf(uint16_t handle) {
  if (handle >= HandleCount) return Error::InvalidHandle;
  uint8_t file = PspAt(CurrentPsp()).handles[handle];
  if (file == UnusedHandle || file >= files_.size() || !files_[file]) return Error::InvalidHandle;
  return file;
}

Result<uint16_t> Kernel::GiveHandle(uint8_t file) {
  Psp& p = PspAt(CurrentPsp());
  for (uint16_t h = 0; h < HandleCount; ++h) {
    if (p.handles[h] != UnusedHandle) continue;
    p.handles[h] = file;
    ++files_[file]->refs;
    return h;
  }
  return Error::TooManyOpenFiles;
}

// What was written reaches the disk before the file is closed or committed: a power cut after a
// save must find the new file whole.
bool Kernel::SyncData(const OpenFile& f) const {
  if (!settings_.syncToDisk || f.device || f.hostStream || !f.written || f.fd < 0) return true;
  return ::fsync(f.fd) == 0;
}

// A rename is on the disk once its folder is: the save's new file must not vanish with the old.
// A folder that cannot be synced leaves the rename as done; there is nothing to undo.
void Kernel::SyncDirectory(const fs::path& entry) const {
  if (!settings_.syncToDisk) return;
  int fd = ::open(entry.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A file made hidden and system is a program's own scratch (a resident program's swap files):
// it goes when the machine ends, and no later session reads it, so a power cut can take nothing
// of it that matters, and it is not synced to the disk. It is still put in place whole.
namespace {
bool MadeAsScratch(uint8_t madeAttributes) {
  constexpr uint8_t HiddenSystem = attr::Hidden | attr::System;
  return (madeAttributes & HiddenSystem) == HiddenSystem;
}
}  // namespace

// The file a create made takes its place, whole: its data on the disk, then its name given in
// one step over whatever stood there (a link's target, through the link), then the folder on
// the disk. Anything short of that drops it, and the old file stays as it was.
bool Kernel::FinishMaking(OpenFile& f) {
  HostDrive::Scratch scratch{f.fd, f.scratchName};
  f.beingMade = false;
  bool scratchFile = MadeAsScratch(f.madeAttributes);
  bool whole = !f.writeFailed && (scratchFile || SyncData(f));
  if (whole && !driveC_.PutInPlace(scratch, f.host)) {
    HostRefused(f.host, errno);
    whole = false;
  }
  if (!whole) {
    driveC_.Drop(scratch);
    f.fd = -1;
    return false;
  }
  if (!scratchFile) SyncDirectory(f.host);
  driveC_.SetAttributes(f.host, f.madeAttributes);
  if (scratchFile) madeHidden_.push_back({f.host, f.maker});
  return true;
}

bool Kernel::Release(uint8_t file) {
  auto& slot = files_[file];
  if (!slot || --slot->refs > 0) return true;
  bool synced = slot->beingMade ? FinishMaking(*slot) : SyncData(*slot);
  if (slot->fd >= 0 && !slot->hostStream) ::close(slot->fd);
  if (synced && slot->written && !slot->device && !slot->hostStream) {
    // DOS marks a file changed since its last backup.
    uint8_t bits = driveC_.Attributes(slot->host);
    if (!(bits & attr::Archive))
      driveC_.SetAttributes(slot->host, uint8_t((bits & attr::Settable) | attr::Archive));
  }
  bool rawTerminal = slot->device && slot->raw && devices_[slot->deviceIndex].kind == DeviceKind::Terminal;
  slot.reset();
  if (rawTerminal) UpdateTerminalModes();
  return synced;
}

void Kernel::CloseAllHandles(uint16_t psp) {
  Psp& p = PspAt(psp);
  for (uint8_t& file : p.handles) {
    if (file != UnusedHandle && file < files_.size() && files_[file]) Release(file);
    file = UnusedHandle;
  }
}

Result<uint16_t> Kernel::Create(std::string_view text, uint16_t attributes) {
  auto p = ResolvePath(text);
  if (!p.ok()) return p.error == Error::FileNotFound ? Error::PathNotFound : p.error;
  if (auto device = FindDevice(p.value)) {
    uint8_t file = OpenDeviceFile(*device, ReadWriteAccess);
    if (file == UnusedHandle) return Error::TooManyOpenFiles;
    auto handle = GiveHandle(file);
    if (!handle.ok()) files_[file].reset();
    return handle;
  }
  if (p.value.drive != DriveC || p.value.components.empty()) return Error::PathNotFound;
  if (attributes & (attr::Volume | attr::Directory)) return Error::AccessDenied;
  auto place = driveC_.Place(p.value.components);
  if (!place.ok()) return place.error;
  std::error_code ec;
  if (fs::exists(place.value, ec) && (IsDirectory(place.value) || driveC_.ReadOnly(place.value))) {
    return Error::AccessDenied;
  }
  if (TouchDisk(DriveC, true, DiskArea::Directory) == DiskOutcome::Failed) return Error::FailOnInt24;
  auto slot = std::find_if(files_.begin(), files_.end(), [](const auto& f) { return !f; });
  if (slot == files_.end()) return Error::TooManyOpenFiles;
  // Made beside its place and put there at the close: a save that fails or is cut short leaves
  // the old file whole, and a new file appears whole or not at all.
  HostDrive::Scratch scratch = driveC_.MakeBeside(place.value);
  if (scratch.fd < 0) {
    if (scratch.error == EMFILE || scratch.error == ENFILE) return Error::TooManyOpenFiles;
    return HostRefused(place.value, scratch.error);
  }
  OpenFile f;
  f.fd = scratch.fd;
  f.access = ReadWriteAccess;
  f.host = place.value;
  f.beingMade = true;
  f.scratchName = scratch.name;
  f.madeAttributes = uint8_t((attributes & attr::Settable) | attr::Archive);
  f.maker = CurrentPsp();
  *slot = f;
  uint8_t file = uint8_t(slot - files_.begin());
  auto handle = GiveHandle(file);
  if (!handle.ok()) {
    driveC_.Drop(scratch);
    slot->reset();
  }
  return handle;
}

Result<uint16_t> Kernel::Open(std::string_view text, uint8_t mode) {
  uint8_t access = mode & AccessMask;
  if (access > ReadWriteAccess) return Error::InvalidAccessCode;
  auto p = ResolvePath(text);
  if (!p.ok()) return p.error;
  uint8_t file;
  if (auto device = FindDevice(p.value)) {
    file = OpenDeviceFile(*device, access);
    if (file == UnusedHandle) return Error::TooManyOpenFiles;
  } else {
    if (p.value.drive != DriveC) return Error::PathNotFound;
    if (p.value.components.empty()) return Error::AccessDenied;
    auto host = driveC_.Find(p.value.components);
    if (!host.ok()) return host.error;
    if (IsDirectory(host.value)) return Error::AccessDenied;
    if (access != ReadAccess && driveC_.ReadOnly(host.value)) return Error::AccessDenied;
    if (TouchDisk(DriveC, false, DiskArea::Directory) == DiskOutcome::Failed) return Error::FailOnInt24;
    auto slot = std::find_if(files_.begin(), files_.end(), [](const auto& f) { return !f; });
    if (slot == files_.end()) return Error::TooManyOpenFiles;
    int flags = access == ReadAccess ? O_RDONLY : access == WriteAccess ? O_WRONLY : O_RDWR;
    int fd = ::open(host.value.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
      return errno == EMFILE || errno == ENFILE ? Error::TooManyOpenFiles : HostRefused(host.value, errno);
    OpenFile f;
    f.fd = fd;
    f.access = access;
    f.host = host.value;
    *slot = f;
    file = uint8_t(slot - files_.begin());
  }
  files_[file]->noInherit = mode & NoInherit;
  auto handle = GiveHandle(file);
  if (!handle.ok()) {
    if (files_[file]->fd >= 0) ::close(files_[file]->fd);
    files_[file].reset();
  }
  return handle;
}

Error Kernel::Close(uint16_t handle) {
  auto file = FileOf(handle);
  if (!file.ok()) return file.error;
  PspAt(CurrentPsp()).handles[handle] = UnusedHandle;
  OpenFile& f = *files_[file.value];
  bool failed = false;
  if (!f.device && !f.hostStream && f.written && f.refs == 1) {
    failed = TouchDisk(DriveC, true, DiskArea::Directory) == DiskOutcome::Failed;
  }
  // Data that could not reach the disk fails the close, so that a save keeps the old file.
  if (!Release(file.value) && !failed) return Error::AccessDenied;
  return failed ? Error::FailOnInt24 : Error::None;
}

Error Kernel::Drop(uint16_t handle) {
  auto file = FileOf(handle);
  if (!file.ok()) return file.error;
  files_[file.value]->writeFailed = true;
  Close(handle);
  return Error::None;
}

Error Kernel::Commit(uint16_t handle) {
  auto file = FileOf(handle);
  if (!file.ok()) return file.error;
  OpenFile& f = *files_[file.value];
  // As DOS brings a file's directory entry up to date: a file being made takes its place now,
  // and later writes go to it where it stands.
  if (f.beingMade) return FinishMaking(f) ? Error::None : Error::AccessDenied;
  return SyncData(f) ? Error::None : Error::AccessDenied;
}

Result<uint16_t> Kernel::Read(uint16_t handle, FarPtr buffer, uint16_t count) {
  auto file = FileOf(handle);
  if (!file.ok()) return file.error;
  OpenFile& f = *files_[file.value];
  if (f.access == WriteAccess) return Error::AccessDenied;
  count = FitInSegment(buffer, count);
  if (f.device) return DeviceRead(f, buffer, count);
  if (f.hostStream) return StreamRead(f, buffer, count);
  if (TouchDisk(f.drive, false, DiskArea::Data) == DiskOutcome::Failed) return Error::FailOnInt24;
  if (count == 0) return uint16_t(0);
  ssize_t n = ::read(f.fd, m_.memory().Data(buffer.Linear(), count), count);
  if (n < 0) return Error::AccessDenied;
  return uint16_t(n);
}

Result<uint16_t> Kernel::Write(uint16_t handle, FarPtr buffer, uint16_t count) {
  auto file = FileOf(handle);
  if (!file.ok()) return file.error;
  OpenFile& f = *files_[file.value];
  if (f.access == ReadAccess) return Error::AccessDenied;
  count = FitInSegment(buffer, count);
  if (f.device) return DeviceWrite(f, buffer, count);
  if (f.hostStream) return StreamWrite(f, buffer, count);
  DiskOutcome disk = TouchDisk(f.drive, true, DiskArea::Data);
  // Either way the file lacks what it was given (though with "ignore" the program goes on).
  if (disk != DiskOutcome::Proceed) f.writeFailed = true;
  if (disk == DiskOutcome::Failed) return Error::FailOnInt24;
  if (disk == DiskOutcome::Ignored) return count;
  f.written = true;
  if (count == 0) {
    // A write of nothing cuts the file at the current position.
    off_t at = ::lseek(f.fd, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(f.fd, at) != 0) {
      f.writeFailed = true;
      return Error::AccessDenied;
    }
    return uint16_t(0);
  }
  uint16_t fits = FitOnDisk(f.fd, count, driveC_.Room());
  ssize_t n = fits == 0 ? 0 : ::write(f.fd, m_.memory().Data(buffer.Linear(), fits), fits);
  if (n < count) f.writeFailed = true;
  if (n < 0) return errno == ENOSPC ? Result<uint16_t>(uint16_t(0)) : Result<uint16_t>(Error::AccessDenied);
  return uint16_t(n);  // short on a full disk, as DOS reports it: no error, fewer bytes
}

Result<uint16_t> Kernel::DeviceRead(OpenFile& f, FarPtr buffer, uint16_t count) {
  switch (devices_[f.deviceIndex].kind) {
    case DeviceKind::Console: return ReadCon(buffer, count);
    case DeviceKind::Terminal: return TerminalRead(buffer, count);
    default: return uint16_t(0);
  }
}

Result<uint16_t> Kernel::DeviceWrite(OpenFile& f, FarPtr buffer, uint16_t count) {
  auto& mem = m_.memory();
  switch (devices_[f.deviceIndex].kind) {
    case DeviceKind::Console:
      CheckBreakPending();
      for (uint16_t i = 0; i < count; ++i) WriteChar(mem.Byte(buffer + i));
      return count;
    case DeviceKind::Printer: return PrinterWrite(f.deviceIndex, buffer, count);
    case DeviceKind::Terminal: return TerminalWrite(buffer, count);
    case DeviceKind::Serial:
      for (uint16_t i = 0; i < count; ++i) AuxOutput(mem.Byte(buffer + i));
      return count;
    default: return count;
  }
}

Error Kernel::PrintByte(uint8_t deviceIndex, uint8_t byte) {
  for (;;) {
    Registers r;
    r.ah(PrintChar);
    r.al(byte);
    r.dx = 0;  // LPT1
    m_.Interrupt(PrinterInt, r);
    uint8_t status = r.ah();
    if (!(status & (PrinterTimeout | PrinterIoError | PrinterOutOfPaper))) return Error::None;
    uint8_t code = (status & PrinterOutOfPaper) ? OutOfPaperCode : WriteFaultCode;
    DiskOutcome outcome = DeviceFault(deviceIndex, true, code);
    if (outcome == DiskOutcome::Failed) return Error::FailOnInt24;
    if (outcome == DiskOutcome::Ignored) return Error::None;
  }
}

Result<uint16_t> Kernel::PrinterWrite(uint8_t deviceIndex, FarPtr buffer, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    Error e = PrintByte(deviceIndex, m_.memory().Byte(buffer + i));
    if (e != Error::None) return e;
  }
  return count;
}

Error Kernel::PrinterOutput(uint8_t c) {
  auto prn = std::find_if(devices_.begin(), devices_.end(), [](const Device& d) { return d.name == "PRN"; });
  return PrintByte(uint8_t(prn - devices_.begin()), c);
}

uint8_t Kernel::AuxInput() {
  Registers r;
  r.ah(SerialReceive);
  r.dx = 0;
  m_.Interrupt(SerialInt, r);
  return r.al();
}

void Kernel::AuxOutput(uint8_t c) {
  Registers r;
  r.ah(SerialSend);
  r.al(c);
  r.dx = 0;
  m_.Interrupt(SerialInt, r);
}

Error Kernel::Delete(std::string_view text) {
  auto p = ResolvePath(text);
  if (!p.ok()) return p.error;
  if (FindDevice(p.value) || p.value.drive != DriveC || p.value.components.empty())
    return Error::FileNotFound;
  // A name is deleted, never what a link points to.
  auto host = driveC_.FindEntry(p.value.components);
  if (!host.ok()) return host.error;
  if (IsDirectory(host.value) || driveC_.ReadOnly(host.value)) return Error::AccessDenied;
  if (TouchDisk(DriveC, true, DiskArea::Directory) == DiskOutcome::Failed) return Error::FailOnInt24;
  if (::unlink(host.value.c_str()) != 0) return HostRefused(host.value, errno);
  driveC_.Removed(host.value);
  return Error::None;
}

Result<uint32_t> Kernel::Seek(uint16_t handle, int32_t offset, uint8_t origin) {
  if (origin > 2) return Error::InvalidFunction;
  auto file = FileOf(handle);
  if (!file.ok()) return file.error;
  OpenFile& f = *files_[file.value];
  if (f.device) return uint32_t(0);
  static constexpr int Whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t at = ::lseek(f.fd, offset, Whence[origin]);
  // A pipe or a terminal behind a standard handle stays where it is, as a device does.
  if (at < 0 && f.hostStream && errno == ESPIPE) return uint32_t(0);
  if (at < 0) return Error::SeekError;  // before the start of the file
  return uint32_t(std::min<off_t>(at, 0xFFFFFFFF));
}

Result<uint16_t> Kernel::GetAttributes(std::string_view text) {
  auto p = ResolvePath(text);
  if (!p.ok()) return p.error;
  if (FindDevice(p.value) || p.value.drive != DriveC) return Error::FileNotFound;
  auto host = driveC_.Find(p.value.components);
  if (!host.ok()) return host.error;
  if (TouchDisk(DriveC, false, DiskArea::Directory) == DiskOutcome::Failed) return Error::FailOnInt24;
  return uint16_t(driveC_.Attributes(host.value));
}

Error Kernel::SetAttributes(std::string_view text, uint16_t attributes) {
  auto p = ResolvePath(text);
  if (!p.ok()) return p.error;
  if (FindDevice(p.value) || p.value.drive != DriveC || p.value.components.empty())
    return Error::FileNotFound;
  if (attributes & ~uint16_t(attr::Settable)) return Error::AccessDenied;
  auto host = driveC_.Find(p.value.components);
  if (!host.ok()) return host.error;
  if (TouchDisk(DriveC, true, DiskArea::Directory) == DiskOutcome::Failed) return Error::FailOnInt24;
  Error e = driveC_.SetAttributes(host.value, uint8_t(attributes));
  if (e == Error::AccessDenied) return HostRefused(host.value, errno);  // the host refused the change
  return e;
}

Result<uint16_t> Kernel::DeviceInformation(uint16_t handle) {
  auto file = FileOf(handle);
  if (!file.ok()) return file.error;
  const OpenFile& f = *files_[file.value];
  if (f.hostStream) return StreamInformation(f);
  if (!f.device) return uint16_t(f.drive | (f.written ? 0 : InfoFileClean));
  const Device& d = devices_[f.deviceIndex];
  uint16_t attribute = data().devices[d.header].attribute;
  uint16_t info =
      uint16_t(InfoCharDevice | InfoNotEof | (attribute & InfoDeviceBits) | (attribute & InfoIoctl));
  if (d.kind == DeviceKind::Console) info |= InfoSpecial;
  if (d.kind == DeviceKind::Null) info = uint16_t(info & ~InfoNotEof);
  if (f.raw) info |= InfoRaw;
  return info;
}

Error Kernel::SetDeviceInformation(uint16_t handle, uint16_t info) {
  auto file = FileOf(handle);
  if (!file.ok()) return file.error;
  const OpenFile& f = *files_[file.value];
  bool device = f.device || (f.hostStream && (StreamInformation(f) & InfoCharDevice));
  if (!device || (info >> 8) != 0) return Error::InvalidFunction;
  // Raw or cooked: this console reads and writes the same either way; the terminal device does not.
  files_[file.value]->raw = info & InfoRaw;
  if (f.device && devices_[f.deviceIndex].kind == DeviceKind::Terminal) UpdateTerminalModes();
  return Error::None;
}

Result<uint8_t> Kernel::InputStatus(uint16_t handle) {
  auto file = FileOf(handle);
  if (!file.ok()) return file.error;
  OpenFile& f = *files_[file.value];
  if (f.hostStream) return StreamInputStatus(f);
  if (!f.device) {
    struct stat st;
    off_t at = ::lseek(f.fd, 0, SEEK_CUR);
    return uint8_t(::fstat(f.fd, &st) == 0 && at < st.st_size ? Ready : NotReady);
  }
  switch (devices_[f.deviceIndex].kind) {
    case DeviceKind::Console: return uint8_t(InputReady() ? Ready : NotReady);
    case DeviceKind::Printer: return NotReady;
    default: return Ready;
  }
}

Result<uint8_t> Kernel::OutputStatus(uint16_t handle) {
  auto file = FileOf(handle);
  if (!file.ok()) return file.error;
  const OpenFile& f = *files_[file.value];
  if (!f.device || devices_[f.deviceIndex].kind != DeviceKind::Printer) return Ready;
  Registers r;
  r.ah(PrinterStatusFn);
  r.dx = 0;
  m_.Interrupt(PrinterInt, r);
  bool ready = (r.ah() & PrinterNotBusy) && !(r.ah() & (PrinterTimeout | PrinterIoError | PrinterOutOfPaper));
  return uint8_t(ready ? Ready : NotReady);
}

Result<uint16_t> Kernel::HandleIsRemote(uint16_t handle) {
  auto info = DeviceInformation(handle);
  if (!info.ok()) return info.error;
  return uint16_t(info.value & 0x7FFF);  // bit 15 clear: every handle here is local
}

Error Kernel::Rename(std::string_view fromText, std::string_view toText) {
  auto from = ResolvePath(fromText);
  if (!from.ok()) return from.error;
  auto to = ResolvePath(toText);
  if (!to.ok()) return to.error == Error::FileNotFound ? Error::AccessDenied : to.error;
  if (from.value.drive != to.value.drive) return Error::NotSameDevice;
  if (FindDevice(from.value) || FindDevice(to.value)) return Error::AccessDenied;
  if (from.value.drive != DriveC || from.value.components.empty() || to.value.components.empty()) {
    return Error::PathNotFound;
  }
  // A name is renamed, never what a link points to.
  auto source = driveC_.FindEntry(from.value.components);
  if (!source.ok()) return source.error;
  auto target = driveC_.Place(to.value.components);
  if (!target.ok()) return target.error;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target.value, ec))) return Error::AccessDenied;
  if (TouchDisk(DriveC, true, DiskArea::Directory) == DiskOutcome::Failed) return Error::FailOnInt24;
  if (::rename(source.value.c_str(), target.value.c_str()) != 0) return HostRefused(source.value, errno);
  driveC_.Renamed(source.value, target.value);
  bool scratchFile = false;
  for (MadeHidden& made : madeHidden_) {
    if (made.host != source.value) continue;
    made.host = target.value;
    scratchFile = true;
  }
  if (scratchFile) return Error::None;  // a scratch file's name need not reach the disk either
  SyncDirectory(target.value);
  if (source.value.parent_path() != target.value.parent_path()) SyncDirectory(source.value);
  return Error::None;
}

Error Kernel::HostRefused(const fs::path& at, int error) {
  if (error == EROFS || error == EPERM || error == EACCES) {
    std::string why = error == EROFS ? "it is on a read-only file system" : "the host does not allow it";
    Tell("drive C: cannot change " + at.string() + ": " + why + "; it was left as it was.");
  }
  return Error::AccessDenied;
}

void Kernel::Tell(const std::string& text) {
  if (std::find(told_.begin(), told_.end(), text) != told_.end()) return;
  told_.push_back(text);
  if (machine::HostLink* host = m_.host()) host->Notice(text);
}

Result<FreeSpace> Kernel::DiskFree(uint8_t drive) {
  uint8_t which = drive == 0 ? data().currentDrive : uint8_t(drive - 1);
  if (which != DriveC) return Error::InvalidDrive;
  if (TouchDisk(DriveC, false, DiskArea::Fat) == DiskOutcome::Failed) return Error::InvalidDrive;
  return driveC_.Space();
}

Error Kernel::ChangeDirectory(std::string_view text) {
  auto p = ResolvePath(text);
  if (!p.ok()) return Error::PathNotFound;
  if (p.value.drive != DriveC) return Error::PathNotFound;
  auto host = driveC_.Find(p.value.components);
  if (!host.ok()) return host.error == Error::AccessDenied ? Error::AccessDenied : Error::PathNotFound;
  if (!IsDirectory(host.value)) return Error::PathNotFound;
  std::string directory = p.value.Directory();
  if (directory.size() >= DirectoryBytes) return Error::PathNotFound;
  DosData& d = data();
  std::memset(d.currentDirectory, 0, DirectoryBytes);
  std::memcpy(d.currentDirectory, directory.data(), directory.size());
  return Error::None;
}

Result<std::string> Kernel::CurrentDirectory(uint8_t drive) {
  uint8_t which = drive == 0 ? data().currentDrive : uint8_t(drive - 1);
  if (which != DriveC) return Error::InvalidDrive;
  const DosData& d = data();
  return std::string(d.currentDirectory, strnlen(d.currentDirectory, DirectoryBytes));
}

Error Kernel::SelectDrive(uint8_t drive) {
  if (drive == DriveC) data().currentDrive = drive;
  return Error::None;
}

}  // namespace dos
