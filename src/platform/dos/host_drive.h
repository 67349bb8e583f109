#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/directory_cache.h"
#include "platform/dos/errors.h"

namespace dos {

namespace attr {
constexpr uint8_t ReadOnly = 0x01;
constexpr uint8_t Hidden = 0x02;
constexpr uint8_t System = 0x04;
constexpr uint8_t Volume = 0x08;
constexpr uint8_t Directory = 0x10;
constexpr uint8_t Archive = 0x20;
constexpr uint8_t Settable = ReadOnly | Hidden | System | Archive;
}  // namespace attr

// Function 36h's answer: bytes per sector x sectors per cluster x clusters.
struct FreeSpace {
  uint16_t sectorsPerCluster = 0;
  uint16_t freeClusters = 0;
  uint16_t bytesPerSector = 0;
  uint16_t totalClusters = 0;
};

// The host's figures in the form function 36h can carry: 512-byte sectors, the smallest
// cluster (1 to 64 sectors) that keeps the count within FFFEh and is no smaller than the host's
// own block (a file takes whole blocks there, so a program that counts clusters counts what its
// files really take), and counts capped at FFFEh (so at most about 2 GiB shows).
FreeSpace CapFreeSpace(uint64_t totalBytes, uint64_t freeBytes, uint64_t hostBlockBytes = 512);

// A DOS drive on a host folder.
//
// Names: every DOS name is 8.3 and upper case; a host entry answers to a DOS name when its name
// in upper case is that name. Host entries whose names are not 8.3 are not seen. New entries are
// made in upper case. Where two or more host entries answer to one DOS name (COMEVENT and
// comevent), DOS cannot tell which one it means: the name is refused with error 5, and the
// host is told which entries clash, so that neither is ever read for the other, overwritten or
// deleted.
// A lookup keeps what it read of a folder's names while the folder's time of change shows that
// nothing was made, removed or renamed there since (DirectoryCache), so that opening one file
// after another reads the folder once.
// Containment: no DOS name climbs out of the folder (".." stops at the root, in the DOS path).
// A symbolic link is the host user's own doing (dotfile managers keep files as links into
// another folder), so it is followed wherever it points, to a regular file or a folder; a link
// that leads nowhere, or to anything else (a device, a pipe), is refused with error 5. Deleting
// or renaming a name acts on the link itself (FindEntry); everything else on its target.
// Attributes: a file's read-only is the host's owner write permission, so other tools see it.
// Hidden, system and archive live in the extended attribute user.DOSATTRIB as text "0x" and hex
// digits (the form other DOS-on-Linux tools use; the value written holds all four bits). A
// directory's read-only lives there too, and its host permissions are left alone: DOS creates
// files in a read-only directory, which a host directory without write permission would refuse.
// Where the file system has no extended attributes (or they are turned off) the recorded bits
// are kept in memory for the life of this drive object only, and lost when the machine ends. A
// file without a record shows archive. Setting the attributes a file already has writes
// nothing: neither its permissions nor its record change.
// Size: the host folder's own space, or a capacity given in bytes: then the files under the
// folder may take that much in all, and the free space is what they leave.
class HostDrive {
 public:
  static constexpr uint64_t Unlimited = UINT64_MAX;

  HostDrive(std::filesystem::path root, bool extendedAttributes, uint64_t capacity = 0);

  const std::filesystem::path& root() const { return root_; }

  // Where the drive tells the host why it refused a name (entries that clash in case).
  void SetNotice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }

  // The host entry a DOS path names (file or directory), every link on the way followed. Error
  // 2 when the final name is missing, 3 when a directory is, 5 when a link leads nowhere or a
  // name is ambiguous.
  Result<std::filesystem::path> Find(const std::vector<std::string>& components) const;
  // The same, except that a final name that is a link gives the link itself, not its target.
  Result<std::filesystem::path> FindEntry(const std::vector<std::string>& components) const;
  // Where an entry of that DOS path is or would be made: the existing one (a link's target), or
  // the upper-case name in the existing directory.
  Result<std::filesystem::path> Place(const std::vector<std::string>& components) const;

  uint8_t Attributes(const std::filesystem::path& host) const;
  // Only the bits of attr::Settable; others give error 5.
  Error SetAttributes(const std::filesystem::path& host, uint8_t attributes);
  bool ReadOnly(const std::filesystem::path& host) const;
  // Keep the memory fallback in step with the host.
  void Renamed(const std::filesystem::path& from, const std::filesystem::path& to);
  void Removed(const std::filesystem::path& host);

  // A file being made for `place` (a new name, or an existing file to be replaced) is written
  // beside it, under no name where the host allows (so that a machine that stops leaves
  // nothing), else under a scratch name DOS never shows (a dot first), readable and writable by
  // the owner only. PutInPlace gives it `place`'s name in one step, over the file that was
  // there: until then the old file stands whole, and afterwards the new one.
  struct Scratch {
    int fd = -1;
    std::filesystem::path name;  // empty: a file with no name yet
    int error = 0;               // the host's errno when fd is -1
  };
  Scratch MakeBeside(const std::filesystem::path& place);
  bool PutInPlace(Scratch& scratch, const std::filesystem::path& place);  // false: errno says why
  void Drop(Scratch& scratch);                                            // closes it and leaves nothing

  // How many times the lookups have read a folder whole (each one that changed, or changed too
  // lately to tell, is read again).
  unsigned FolderReads() const { return directories_.reads(); }

  Result<FreeSpace> Space() const;
  // The bytes files may still grow by: Unlimited without a capacity (the host's own limits
  // then show when a write is short).
  uint64_t Room() const;

 private:
  enum class Links : uint8_t { Follow, Keep };
  // A host entry a lookup has reached, and what the host said of it there (of a plain file at
  // the end of the path, only that it is one).
  struct Reached {
    std::filesystem::path path;
    struct stat st {};
  };
  Result<Reached> Walk(const std::vector<std::string>& components, Links last) const;
  Result<Reached> Step(const Reached& directory, const std::string& name, bool last, Links links) const;
  bool WriteAttributeRecord(const std::filesystem::path& host, uint8_t attributes);
  // The recorded bits as Attributes reads them (-1 for none), and whether from memory, where
  // they are only those the host's permissions do not show.
  struct Record {
    int bits = -1;
    bool inMemory = false;
  };
  Record RecordOf(const std::filesystem::path& host) const;

  std::function<void(const std::string&)> notice_;
  std::filesystem::path root_;          // canonical
  mutable DirectoryCache directories_;  // what the lookups have read of the folders
  bool extendedAttributes_;
  uint64_t capacity_;                                // 0: none
  std::map<std::string, uint8_t> memoryAttributes_;  // hidden, system, archive by host path
  std::vector<int> namelessScratch_;                 // their bytes count against the capacity
};

}  // namespace dos
