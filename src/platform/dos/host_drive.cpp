#include "platform/dos/host_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>

namespace dos {

namespace fs = std::filesystem;

namespace {

constexpr const char* AttributeName = "user.DOSATTRIB";
constexpr uint16_t SectorSize = 512;
constexpr uint16_t MaxSectorsPerCluster = 64;
constexpr uint64_t MaxClusters = 0xFFFE;
constexpr uint8_t RecordedBits = attr::Hidden | attr::System | attr::Archive;
constexpr uint8_t RecordedDirectoryBits = RecordedBits | attr::ReadOnly;

uint8_t RecordedFor(bool directory) {
  return directory ? RecordedDirectoryBits : RecordedBits;
}

bool NoExtendedAttributes(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP;
}

constexpr mode_t OwnerOnly = S_IRUSR | S_IWUSR;

// A name beside `place` that DOS never shows (it starts with a dot and is not 8.3).
fs::path ScratchName(const fs::path& place) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string tail(8, ' ');
  for (char& c : tail) c = Letters[random() % (sizeof Letters - 1)];
  return place.parent_path() / ("." + place.filename().string() + "." + tail + ".new");
}

// A file with no name can be given one through its descriptor's entry in /proc.
std::string DescriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

FreeSpace CapFreeSpace(uint64_t totalBytes, uint64_t freeBytes, uint64_t hostBlockBytes) {
  uint16_t sectors = 1;
  while (sectors < MaxSectorsPerCluster && uint64_t(SectorSize) * sectors < hostBlockBytes) sectors *= 2;
  while (sectors < MaxSectorsPerCluster && totalBytes / (uint64_t(SectorSize) * sectors) > MaxClusters)
    sectors *= 2;
  uint64_t cluster = uint64_t(SectorSize) * sectors;
  FreeSpace space;
  space.sectorsPerCluster = sectors;
  space.bytesPerSector = SectorSize;
  space.totalClusters = uint16_t(std::min(totalBytes / cluster, MaxClusters));
  space.freeClusters = uint16_t(std::min({freeBytes / cluster, MaxClusters, uint64_t(space.totalClusters)}));
  return space;
}

HostDrive::HostDrive(fs::path root, bool extendedAttributes, uint64_t capacity)
    : extendedAttributes_(extendedAttributes), capacity_(capacity) {
  if (root.empty()) throw std::invalid_argument("a DOS drive needs a host folder");
  // An existing folder, the usual case, needs nothing but its real name.
  auto real = [](const fs::path& p) {
    std::unique_ptr<char, decltype(&std::free)> name(::realpath(p.c_str(), nullptr), &std::free);
    return name ? fs::path(name.get()) : fs::path();
  };
  root_ = real(root);
  if (!root_.empty()) return;
  std::error_code ec;
  fs::create_directories(root, ec);
  root_ = real(root);
  if (root_.empty()) root_ = fs::absolute(root, ec);
}

Result<HostDrive::Reached> HostDrive::Step(const Reached& directory, const std::string& name, bool last,
                                           Links links) const {
  Error missing = last ? Error::FileNotFound : Error::PathNotFound;
  const std::string folder = directory.path.string();
  for (bool again = true;; again = false) {
    const DirectoryCache::Names& names = directories_.In(folder, directory.st);
    auto found = names.byUpperCase.find(name);
    if (!names.readable || found == names.byUpperCase.end()) return missing;
    const std::vector<DirectoryCache::Entry>& matches = found->second;
    if (matches.size() > 1) {
      std::string clash;
      for (const auto& host : matches) clash += (clash.empty() ? "\"" : ", \"") + host.name + "\"";
      if (notice_) {
        notice_("drive C: refuses the name " + name + ": the host folder " + folder + " holds " + clash +
                ", which DOS cannot tell apart; rename or remove all but one of them.");
      }
      return Error::AccessDenied;
    }
    Reached step{directory.path / matches.front().name, {}};
    // A plain file at the end of the path is all the listing needs to say: the folder is as it
    // was read, so the file is still there.
    if (last && matches.front().kind == DT_REG) {
      step.st.st_mode = S_IFREG;
      return step;
    }
    if (::lstat(step.path.c_str(), &step.st) != 0) {
      // Gone since the folder was read, perhaps renamed to another spelling of the same name:
      // the folder is read once more before the name counts as missing.
      directories_.Forget(folder);
      if (again) continue;
      return missing;
    }
    if (S_ISLNK(step.st.st_mode) && !(last && links == Links::Keep)) {
      std::error_code ec;
      fs::path target = fs::canonical(step.path, ec);
      if (ec || ::stat(target.c_str(), &step.st) != 0)
        return Error::AccessDenied;  // a link that leads nowhere
      if (!S_ISREG(step.st.st_mode) && !S_ISDIR(step.st.st_mode)) return Error::AccessDenied;
      step.path = target;
    }
    if (!last && !S_ISDIR(step.st.st_mode)) return Error::PathNotFound;
    return step;
  }
}

Result<HostDrive::Reached> HostDrive::Walk(const std::vector<std::string>& components, Links last) const {
  Reached at{root_, {}};
  if (::stat(root_.c_str(), &at.st) != 0 || !S_ISDIR(at.st.st_mode))
    return components.size() == 1 ? Error::FileNotFound : Error::PathNotFound;
  for (size_t i = 0; i < components.size(); ++i) {
    auto step = Step(at, components[i], i + 1 == components.size(), last);
    if (!step.ok()) return step.error;
    at = std::move(step.value);
  }
  return at;
}

Result<fs::path> HostDrive::Find(const std::vector<std::string>& components) const {
  if (components.empty()) return root_;
  auto found = Walk(components, Links::Follow);
  if (!found.ok()) return found.error;
  return found.value.path;
}

Result<fs::path> HostDrive::FindEntry(const std::vector<std::string>& components) const {
  if (components.empty()) return root_;
  auto found = Walk(components, Links::Keep);
  if (!found.ok()) return found.error;
  return found.value.path;
}

Result<fs::path> HostDrive::Place(const std::vector<std::string>& components) const {
  if (components.empty()) return root_;
  std::vector<std::string> parent(components.begin(), components.end() - 1);
  auto directory = Walk(parent, Links::Follow);
  if (!directory.ok()) return directory.error == Error::FileNotFound ? Error::PathNotFound : directory.error;
  if (!S_ISDIR(directory.value.st.st_mode)) return Error::PathNotFound;
  auto existing = Step(directory.value, components.back(), true, Links::Follow);
  if (existing.ok()) return existing.value.path;
  if (existing.error != Error::FileNotFound) return existing.error;
  return directory.value.path / components.back();
}

bool HostDrive::ReadOnly(const fs::path& host) const {
  // A file's read-only is its permission alone: its record need not be read.
  struct stat st;
  if (::stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return !(st.st_mode & S_IWUSR);
  return Attributes(host) & attr::ReadOnly;
}

HostDrive::Record HostDrive::RecordOf(const fs::path& host) const {
  bool useMemory = !extendedAttributes_;
  if (extendedAttributes_) {
    char text[32] = {};
    ssize_t n = ::getxattr(host.c_str(), AttributeName, text, sizeof text - 1);
    if (n > 0) return {int(std::strtoul(text, nullptr, 16)), false};
    useMemory = n < 0 && NoExtendedAttributes(errno);
  }
  if (useMemory) {
    auto it = memoryAttributes_.find(host.string());
    if (it != memoryAttributes_.end()) return {it->second, true};
  }
  return {};
}

uint8_t HostDrive::Attributes(const fs::path& host) const {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return 0;
  bool directory = S_ISDIR(st.st_mode);
  int recorded = RecordOf(host).bits;
  uint8_t bits = recorded >= 0 ? uint8_t(recorded & RecordedFor(directory)) : (directory ? 0 : attr::Archive);
  if (!directory && !(st.st_mode & S_IWUSR)) bits |= attr::ReadOnly;
  if (directory) bits |= attr::Directory;
  return bits;
}

bool HostDrive::WriteAttributeRecord(const fs::path& host, uint8_t attributes) {
  if (!extendedAttributes_) return false;
  char text[8];
  int n = std::snprintf(text, sizeof text, "0x%x", attributes);
  if (::setxattr(host.c_str(), AttributeName, text, size_t(n), 0) == 0) return true;
  return false;
}

Error HostDrive::SetAttributes(const fs::path& host, uint8_t attributes) {
  if (attributes & ~attr::Settable) return Error::AccessDenied;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return Error::FileNotFound;
  bool directory = S_ISDIR(st.st_mode);
  mode_t mode = st.st_mode & 07777;
  uint8_t record = uint8_t(attributes | (directory ? attr::Directory : 0));
  // A record already holding these bits is left as it is (one read instead of a write, which
  // also changes the file's time of change); in memory it holds only the recorded bits.
  Record recorded = RecordOf(host);
  bool recordHolds = recorded.bits >= 0 &&
                     recorded.bits == (recorded.inMemory ? attributes & RecordedFor(directory) : record);
  bool readOnlyFile = !directory && (attributes & attr::ReadOnly);
  mode_t wanted = readOnlyFile ? mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)
                  : directory  ? mode
                               : mode | S_IWUSR;
  if (recordHolds && wanted == mode) return Error::None;
  // Only write permission lets a user set an extended attribute: a file is made writable (which
  // also shows that its permissions may be changed at all) before its record is written, and
  // loses the permission after when it is to be read-only. A file of our own that is writable
  // already needs no change for that; one of someone else's is still asked, and refuses.
  if (!directory && (!(mode & S_IWUSR) || st.st_uid != ::geteuid())) {
    if (::chmod(host.c_str(), mode | S_IWUSR) != 0) return Error::AccessDenied;
    mode |= S_IWUSR;
  }
  if (!recordHolds) {
    if (WriteAttributeRecord(host, record)) {
      memoryAttributes_.erase(host.string());
    } else {
      memoryAttributes_[host.string()] = uint8_t(attributes & RecordedFor(directory));
    }
  }
  if (readOnlyFile && wanted != mode && ::chmod(host.c_str(), wanted) != 0) return Error::AccessDenied;
  return Error::None;
}

void HostDrive::Renamed(const fs::path& from, const fs::path& to) {
  auto it = memoryAttributes_.find(from.string());
  if (it == memoryAttributes_.end()) return;
  memoryAttributes_[to.string()] = it->second;
  memoryAttributes_.erase(from.string());
}

void HostDrive::Removed(const fs::path& host) {
  memoryAttributes_.erase(host.string());
}

HostDrive::Scratch HostDrive::MakeBeside(const fs::path& place) {
  Scratch scratch;
  fs::path directory = place.parent_path();
  if (::access("/proc/self/fd", X_OK) == 0) {
    scratch.fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, OwnerOnly);
    if (scratch.fd >= 0) {
      namelessScratch_.push_back(scratch.fd);
      return scratch;
    }
    // A file system without nameless files says so in one of these; anything else is final.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      scratch.error = errno;
      return scratch;
    }
  }
  for (int attempt = 0; attempt < 8 && scratch.fd < 0; ++attempt) {
    scratch.name = ScratchName(place);
    scratch.fd = ::open(scratch.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, OwnerOnly);
    if (scratch.fd < 0 && errno != EEXIST) break;
  }
  if (scratch.fd < 0) {
    scratch.error = errno;
    scratch.name.clear();
  }
  return scratch;
}

bool HostDrive::PutInPlace(Scratch& scratch, const fs::path& place) {
  if (scratch.name.empty()) {
    std::string descriptor = DescriptorPath(scratch.fd);
    for (int attempt = 0; attempt < 8 && scratch.name.empty(); ++attempt) {
      fs::path name = ScratchName(place);
      if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        scratch.name = name;
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (scratch.name.empty()) return false;
    std::erase(namelessScratch_, scratch.fd);
  }
  if (::rename(scratch.name.c_str(), place.c_str()) != 0) return false;
  scratch.name.clear();
  return true;
}

void HostDrive::Drop(Scratch& scratch) {
  if (!scratch.name.empty()) ::unlink(scratch.name.c_str());
  if (scratch.fd >= 0) {
    std::erase(namelessScratch_, scratch.fd);
    ::close(scratch.fd);
  }
  scratch = {};
}

uint64_t HostDrive::Room() const {
  if (capacity_ == 0) return Unlimited;
  uint64_t used = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (fs::is_regular_file(it->symlink_status(ec))) used += it->file_size(ec);  // links count once
  }
  for (int fd : namelessScratch_) {
    struct stat st;
    if (::fstat(fd, &st) == 0) used += uint64_t(st.st_size);
  }
  return used < capacity_ ? capacity_ - used : 0;
}

Result<FreeSpace> HostDrive::Space() const {
  if (capacity_ != 0) return CapFreeSpace(capacity_, Room());
  struct statvfs vfs;
  if (::statvfs(root_.c_str(), &vfs) != 0) return Error::InvalidDrive;
  return CapFreeSpace(uint64_t(vfs.f_blocks) * vfs.f_frsize, uint64_t(vfs.f_bavail) * vfs.f_frsize,
                      vfs.f_frsize);
}

}  // namespace dos
