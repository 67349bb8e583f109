// The host's standard streams behind handles 0, 1 and 2: what a DOS user gets with `<` and `>`,
// given by Linux. Bytes pass through as they are: the program chooses its own code page.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/dos/kernel.h"
#include "platform/dos/raw_terminal.h"

namespace dos {

namespace {

constexpr uint8_t ReadAccess = 0;
constexpr uint8_t WriteAccess = 1;

// IOCTL 00h's device information word, as DOS gives it for the console and for a file.
constexpr uint16_t InfoCharDevice = 0x0080;
constexpr uint16_t InfoNotEof = 0x0040;
constexpr uint16_t InfoStandardInput = 0x0001;
constexpr uint16_t InfoStandardOutput = 0x0002;
constexpr uint16_t InfoFileClean = 0x0040;  // a file not written since it was opened
constexpr uint8_t Ready = 0xFF;
constexpr uint8_t NotReady = 0x00;

constexpr std::string_view TerminalName = "TTY";

ssize_t ReadRetrying(int fd, uint8_t* to, uint16_t count) {
  for (;;) {
    ssize_t n = ::read(fd, to, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

uint16_t WriteWhole(int fd, const uint8_t* bytes, uint16_t count) {
  uint16_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done = uint16_t(done + n);
  }
  return done;
}

}  // namespace

uint8_t Kernel::OpenStreamFile(int fd, uint8_t access) {
  OpenFile f;
  f.fd = fd;
  f.access = access;
  f.hostStream = true;
  return PlaceFile(f);
}

// The root PSP's handles 0, 1 and 2 move from CON to the streams the settings name; every
// program inherits them from there, as from a COMMAND.COM started with its handles redirected.
void Kernel::BindHostStreams(Psp& p) {
  const HostStreams& streams = *settings_.streams;
  const int fds[] = {streams.input, streams.output, streams.error};
  for (uint16_t h = 0; h < 3; ++h) {
    if (fds[h] < 0) continue;
    uint8_t file = OpenStreamFile(fds[h], h == 0 ? ReadAccess : WriteAccess);
    if (file == UnusedHandle) continue;
    --files_[p.handles[h]]->refs;
    p.handles[h] = file;
    files_[file]->refs = 1;
  }
}

// A read of what is there, up to `count`: a pipe or a terminal gives what has come so far, and
// the end of the stream reads as 0 bytes, DOS's end of file.
Result<uint16_t> Kernel::StreamRead(OpenFile& f, machine::FarPtr buffer, uint16_t count) {
  if (count == 0) return uint16_t(0);
  ssize_t n = ReadRetrying(f.fd, m_.memory().Data(buffer.Linear(), count), count);
  if (n < 0) return Error::AccessDenied;
  return uint16_t(n);
}

// Written whole: a pipe may take a write in parts. A reader that went away leaves the bytes
// short, which the program sees as a full disk.
Result<uint16_t> Kernel::StreamWrite(OpenFile& f, machine::FarPtr buffer, uint16_t count) {
  uint16_t done = WriteWhole(f.fd, m_.memory().Data(buffer.Linear(), count), count);
  if (done > 0) f.written = true;
  if (done == 0 && count > 0) return Error::AccessDenied;
  return done;
}

// A terminal is a character device, as CON is (standard input or output by the handle's
// direction); anything else (a file, a pipe) is a file on drive C:, as DOS's own redirection
// makes one.
uint16_t Kernel::StreamInformation(const OpenFile& f) const {
  if (::isatty(f.fd)) {
    uint16_t direction = f.access == ReadAccess ? InfoStandardInput : InfoStandardOutput;
    return uint16_t(InfoCharDevice | InfoNotEof | direction);
  }
  return uint16_t(DriveC | (f.written ? 0 : InfoFileClean));
}

// A file is ready until its end, as DOS has it for a file; a pipe or a terminal when a read
// would not wait; output always is.
uint8_t Kernel::StreamInputStatus(const OpenFile& f) const {
  if (f.access != ReadAccess) return Ready;
  struct stat st;
  if (::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode)) {
    off_t at = ::lseek(f.fd, 0, SEEK_CUR);
    return at >= 0 && at < st.st_size ? Ready : NotReady;
  }
  pollfd p{f.fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 ? Ready : NotReady;
}

void Kernel::AddTerminalDevice() {
  AddDevice(TerminalName);
  devices_.back().kind = DeviceKind::Terminal;
}

Result<uint16_t> Kernel::TerminalRead(machine::FarPtr buffer, uint16_t count) {
  if (count == 0) return uint16_t(0);
  ssize_t n = ReadRetrying(settings_.streams->terminal, m_.memory().Data(buffer.Linear(), count), count);
  if (n < 0) return Error::AccessDenied;
  return uint16_t(n);
}

// The terminal is raw for as long as a handle on TTY is: keys typed between two reads must not
// show either.
void Kernel::UpdateTerminalModes() {
  bool raw = std::any_of(files_.begin(), files_.end(), [&](const std::optional<OpenFile>& f) {
    return f && f->device && f->raw && devices_[f->deviceIndex].kind == DeviceKind::Terminal;
  });
  if (!raw) {
    rawTerminal_.reset();
  } else if (!rawTerminal_) {
    rawTerminal_ = std::make_unique<RawTerminal>(settings_.streams->terminal);
  }
}

Result<uint16_t> Kernel::TerminalWrite(machine::FarPtr buffer, uint16_t count) {
  return WriteWhole(settings_.streams->terminal, m_.memory().Data(buffer.Linear(), count), count);
}

}  // namespace dos
