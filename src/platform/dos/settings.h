#pragma once
#include <cstdint>
#include <filesystem>

#include "platform/dos/calendar.h"

namespace dos {

// What DOS is booted with (dos.h).
struct Settings {
  std::filesystem::path driveC;  // created when missing
  Date date;                     // the system date at boot; it moves on at midnight
  uint8_t versionMajor = 5;      // what function 30h reports
  uint8_t versionMinor = 0;
  bool extendedAttributes = true;  // false: hidden, system and archive live in memory only
  // 0: drive C: has the host folder's own space. Else it holds at most this many bytes of files
  // in all (a full disk, for tests): a write beyond that is short, as DOS's is on a full disk.
  uint64_t driveBytes = 0;
  // Closes and commits of written files, and renames, reach the host's disk (fsync). Off only
  // for a drive nothing needs to survive a power cut, to measure what the syncing costs.
  bool syncToDisk = true;
};

}  // namespace dos
