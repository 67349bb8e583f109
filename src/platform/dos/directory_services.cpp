// Functions 4Eh and 4Fh over drive C:'s host folder, 5700h and 5701h on the host file's
// modification time, function 52h's list of lists and 60h's canonical names: the kernel's side
// of directory_search.h.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/bios/bda.h"
#include "platform/dos/calendar.h"
#include "platform/dos/directory_search.h"
#include "platform/dos/kernel.h"

namespace dos {

namespace fs = std::filesystem;

namespace {

using machine::FarPtr;
using search::FoundEntry;
using search::PackedTime;

constexpr FarPtr NoTable{0xFFFF, 0xFFFF};
constexpr uint8_t BlockDevices = 1;  // drive C:

// One entry of a directory listing.
struct Entry {
  std::string key;   // the order of the listing: "." and ".." first, then by name
  std::string name;  // the DOS name
  fs::path host;
};

std::string UpperCase(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return s;
}

PackedTime PackHostTime(time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return search::Pack(local);
}

// The entries of a directory as DOS names: host names that are 8.3 in upper case, each DOS name
// once, for the host entry a path lookup would find (its own upper-case spelling first, else
// the first in byte order); a link is listed only where a lookup may follow it.
std::vector<Entry> ListDirectory(const HostDrive& drive, const std::vector<std::string>& directory,
                                 const fs::path& host) {
  std::vector<Entry> entries;
  if (!directory.empty()) {
    entries.push_back({"\x01", ".", host});
    entries.push_back({"\x02", "..", host.parent_path()});
  }
  std::error_code ec;
  std::vector<std::pair<std::string, fs::path>> named;
  for (const auto& entry : fs::directory_iterator(host, ec)) {
    std::string hostName = entry.path().filename().string();
    std::string name = UpperCase(hostName);
    auto normal = path::NormalizeName(name);
    if (!normal.ok() || normal.value != name) continue;
    named.emplace_back(name, entry.path());
  }
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    bool aExact = a.second.filename().string() == a.first, bExact = b.second.filename().string() == b.first;
    if (aExact != bExact) return aExact;
    return a.second.filename().string() < b.second.filename().string();
  });
  for (size_t i = 0; i < named.size(); ++i) {
    const auto& [name, path] = named[i];
    if (i > 0 && named[i - 1].first == name) continue;
    fs::path found = path;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
      std::vector<std::string> components = directory;
      components.push_back(name);
      auto reached = drive.Find(components);
      if (!reached.ok()) continue;
      found = reached.value;
    }
    entries.push_back({name, name, found});
  }
  return entries;
}

}  // namespace

Error Kernel::FindFirst(std::string_view text, uint8_t attributes) {
  size_t cut = text.find_last_of("\\/:");
  std::string_view directoryText = cut == std::string_view::npos ? "." : text.substr(0, cut + 1);
  std::string_view name = cut == std::string_view::npos ? text : text.substr(cut + 1);
  std::optional<std::string> pattern = search::Template(name);
  if (!pattern) return Error::FileNotFound;
  auto directory = ResolvePath(directoryText);
  if (!directory.ok() || directory.value.drive != DriveC) return Error::PathNotFound;
  auto host = driveC_.Find(directory.value.components);
  std::error_code ec;
  if (!host.ok() || !fs::is_directory(host.value, ec)) return Error::PathNotFound;
  if (TouchDisk(DriveC, false, DiskArea::Directory) == DiskOutcome::Failed) return Error::FailOnInt24;

  if (searches_.empty()) searches_.resize(MaxSearches);
  uint16_t number = nextSearch_++;
  Search& s = searches_[number % MaxSearches];
  s = {number, true, false, directory.value.components, {}};
  FoundEntry& found = m_.memory().At<FoundEntry>(data().dta);
  found = FoundEntry{};
  found.drive = DriveC + 1;
  std::memcpy(found.pattern, pattern->data(), search::TemplateLength);
  found.searchAttributes = attributes;
  found.searchNumber = number;
  return GoOn(found, s);
}

Error Kernel::FindNext() {
  FoundEntry& found = m_.memory().At<FoundEntry>(data().dta);
  if (searches_.empty()) return Error::NoMoreFiles;
  Search& s = searches_[found.searchNumber % MaxSearches];
  if (!s.used || s.number != found.searchNumber) return Error::NoMoreFiles;
  if (TouchDisk(DriveC, false, DiskArea::Directory) == DiskOutcome::Failed) return Error::FailOnInt24;
  return GoOn(found, s);
}

// The first entry after the last one given that fits the template and the attributes.
Error Kernel::GoOn(FoundEntry& found, Search& s) {
  if (s.finished) return Error::NoMoreFiles;
  auto host = driveC_.Find(s.directory);
  std::error_code ec;
  if (!host.ok() || !fs::is_directory(host.value, ec)) return Error::NoMoreFiles;  // gone meanwhile
  std::string_view pattern(found.pattern, search::TemplateLength);
  for (const Entry& entry : ListDirectory(driveC_, s.directory, host.value)) {
    if (entry.key <= s.last) continue;
    if (!search::Fits(pattern, entry.name)) continue;
    uint8_t attributes = driveC_.Attributes(entry.host);
    if (!search::AttributesFit(found.searchAttributes, attributes)) continue;
    struct stat st;
    if (::stat(entry.host.c_str(), &st) != 0) continue;  // gone since the listing
    PackedTime when = PackHostTime(st.st_mtime);
    found.attributes = attributes;
    found.time = when.time;
    found.date = when.date;
    found.size = S_ISDIR(st.st_mode) ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX));
    std::memset(found.name, 0, sizeof found.name);
    std::memcpy(found.name, entry.name.data(), std::min(entry.name.size(), sizeof found.name - 1));
    s.last = entry.key;
    return Error::None;
  }
  s.finished = true;
  return Error::NoMoreFiles;
}

Result<PackedTime> Kernel::FileTime(uint16_t handle) {
  auto file = FileOf(handle);
  if (!file.ok()) return file.error;
  const OpenFile& f = *files_[file.value];
  if (f.device) {
    // A device has no time of its own: the system's date and time now.
    Date today = Today();
    calendar::Time now = calendar::FromTicks(m_.memory().Dword(bios::bda::TimerTicks));
    std::tm t{};
    t.tm_year = today.year - 1900;
    t.tm_mon = today.month - 1;
    t.tm_mday = today.day;
    t.tm_hour = now.hour;
    t.tm_min = now.minute;
    t.tm_sec = now.second;
    return search::Pack(t);
  }
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return Error::AccessDenied;
  return PackHostTime(st.st_mtime);
}

Error Kernel::SetFileTime(uint16_t handle, PackedTime time) {
  auto file = FileOf(handle);
  if (!file.ok()) return file.error;
  const OpenFile& f = *files_[file.value];
  if (f.device) return Error::None;
  std::tm local = search::Unpack(time);
  time_t when = mktime(&local);
  if (when == time_t(-1)) return Error::InvalidData;
  struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  return ::futimens(f.fd, times) == 0 ? Error::None : Error::AccessDenied;
}

Result<std::string> Kernel::Truename(std::string_view text) {
  size_t cut = text.find_last_of("\\/:");
  std::string_view name = cut == std::string_view::npos ? text : text.substr(cut + 1);
  if (name.find_first_of("?*") == std::string_view::npos) {
    auto whole = ResolvePath(text);
    if (!whole.ok()) return whole.error;
    return whole.value.Text();
  }
  std::optional<std::string> pattern = search::Template(name);
  if (!pattern) return Error::FileNotFound;
  auto directory = ResolvePath(cut == std::string_view::npos ? "." : text.substr(0, cut + 1));
  if (!directory.ok()) return Error::PathNotFound;
  std::string whole = directory.value.Text();
  if (!directory.value.components.empty()) whole += '\\';
  return whole + search::NameOf(*pattern);
}

FarPtr Kernel::ListOfListsAddress() {
  DosData& d = data();
  d.firstMcb = FirstMcbSegment;
  ListOfLists& l = d.lists;
  l.driveParameters = l.fileTables = l.clockDevice = l.diskBuffers = l.currentDirectories = l.fcbTables =
      NoTable;
  l.consoleDevice = DeviceHeaderAt(0);
  l.sectorBytes = SectorBytes;
  l.protectedFcbs = 0;
  l.blockDevices = BlockDevices;
  l.lastDrive = LastDrive;
  return {DataSegment, uint16_t(offsetof(DosData, lists))};
}

}  // namespace dos
