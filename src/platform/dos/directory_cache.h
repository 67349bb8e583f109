#pragma once
#include <sys/stat.h>
#include <time.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace dos {

// The names in the host folders drive C: has looked in, by their upper-case spelling, so that a
// lookup need not read the whole folder again each time a DOS program opens a file.
//
// Each lookup stats the folders on its way anyway; what was read of a folder is used again only
// while that stat shows the same inode with the same time of last change. An entry made, removed
// or renamed changes that time, and nobody can set it back (unlike the modification time). But
// the host stamps a change with its clock cut to the file system's granularity, so a second
// change within the same grain as the first leaves the time as it was: a folder read then could
// change unseen. So what was read is kept only when the folder's time of change lay at least a
// grain before the reading began; every later change then bears a later time. The grain is not
// told: a time of change with no fraction of a second is taken to be on a file system that
// counts whole seconds (or two, as FAT does), anything else on one whose grain is at most 10 ms.
// Changes on network and user-space file systems are stamped by clocks other than this host's,
// so those folders are read afresh every time. (A watch through inotify would need no clocks,
// but closing one waits for the kernel's grace period, several milliseconds at each exit.)
class DirectoryCache {
 public:
  // A host entry as the folder's listing gives it. Its kind cannot change while the folder does
  // not: another kind of entry under the name is a new entry.
  struct Entry {
    std::string name;
    unsigned char kind;  // DT_REG, DT_DIR, DT_LNK..., DT_UNKNOWN where the file system does not say
    bool operator<(const Entry& other) const { return name < other.name; }
  };
  struct Names {
    bool readable = false;  // false: the folder could not be read, and nothing is known
    // The host entries each upper-case spelling stands for, each list in byte order.
    std::unordered_map<std::string, std::vector<Entry>> byUpperCase;
  };

  // The names in `directory`, which the caller's stat of that path found as `now`: the kept
  // ones when the folder is still the same and unchanged since, else read now.
  const Names& In(const std::string& directory, const struct stat& now);
  // Forgets a folder, so that the next lookup reads it (an entry named there was gone).
  void Forget(const std::string& directory);
  // How many times a folder was read whole, for the tests and benches that count it.
  unsigned reads() const { return reads_; }
  // Whether a folder whose time of change was `changed` when it was read, the reading having
  // begun at `readFrom` by the host's coarse clock, can change again only to a later time.
  static bool Settled(const timespec& changed, const timespec& readFrom);

 private:
  struct Kept {
    Names names;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};    // the folder's time of last change as it was read
    bool settled = false;  // what was read may be used again while `changed` holds
  };
  void Read(const std::string& directory, Kept& kept);

  std::map<std::string, Kept> kept_;
  unsigned reads_ = 0;
};

}  // namespace dos
