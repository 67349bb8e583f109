// The folder names drive C: keeps between lookups, and when they may be used again.
#include "platform/dos/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

namespace dos {

namespace {

// File systems that take the time of every change from this host's clock.
constexpr long LocalFileSystems[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0xF2F52010,  // f2fs
    0x2FC12FC1,  // zfs
    0xCA451A4E,  // bcachefs
    0x3153464A,  // jfs
    0x52654973,  // reiserfs
    0x794C7630,  // overlay
    0x4D44,      // vfat, msdos
    0x2011BAB0,  // exfat
    0x7366746E,  // ntfs3
};

// How far a folder's time of change must lie before the reading began: the coarsest grain of
// each kind (FAT's two seconds; exFAT's 10 ms, doubled for good measure).
constexpr int64_t WholeSecondsMargin = 2'000'000'000;
constexpr int64_t FineMargin = 20'000'000;

constexpr size_t ListingBuffer = 32 * 1024;

int64_t Nanoseconds(const timespec& t) {
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool Local(int fd) {
  struct statfs about;
  if (::fstatfs(fd, &about) != 0) return false;
  return std::find(std::begin(LocalFileSystems), std::end(LocalFileSystems), long(about.f_type)) !=
         std::end(LocalFileSystems);
}

std::string UpperCase(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return s;
}

}  // namespace

bool DirectoryCache::Settled(const timespec& changed, const timespec& readFrom) {
  int64_t margin = changed.tv_nsec == 0 ? WholeSecondsMargin : FineMargin;
  return Nanoseconds(changed) + margin <= Nanoseconds(readFrom);
}

const DirectoryCache::Names& DirectoryCache::In(const std::string& directory, const struct stat& now) {
  Kept& kept = kept_[directory];
  bool same = kept.settled && kept.names.readable && kept.device == now.st_dev && kept.inode == now.st_ino &&
              kept.changed.tv_sec == now.st_ctim.tv_sec && kept.changed.tv_nsec == now.st_ctim.tv_nsec;
  if (!same) Read(directory, kept);
  return kept.names;
}

void DirectoryCache::Forget(const std::string& directory) {
  kept_.erase(directory);
}

void DirectoryCache::Read(const std::string& directory, Kept& kept) {
  kept = Kept{};
  // The clock the host stamps changes with, read before the folder is: whatever changes after
  // this moment bears this time or a later one.
  timespec readFrom{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &readFrom);
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return;
  }
  ++reads_;
  kept.device = st.st_dev;
  kept.inode = st.st_ino;
  kept.changed = st.st_ctim;
  // Left as it comes: the kernel writes what is read.
  auto buffer = std::make_unique_for_overwrite<char[]>(ListingBuffer);
  bool whole = false;
  for (;;) {
    ssize_t n = ::getdents64(fd, buffer.get(), ListingBuffer);
    if (n <= 0) {
      whole = n == 0;
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + at);
      at += entry->d_reclen;
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string upper = UpperCase(name);
      kept.names.byUpperCase[upper].push_back({std::move(name), entry->d_type});
    }
  }
  bool local = whole && Settled(kept.changed, readFrom) && Local(fd);
  ::close(fd);
  if (!whole) {
    kept = Kept{};
    return;
  }
  for (auto& [upper, hosts] : kept.names.byUpperCase) {
    if (hosts.size() > 1) std::sort(hosts.begin(), hosts.end());
  }
  kept.names.readable = true;
  kept.settled = local;
}

}  // namespace dos
