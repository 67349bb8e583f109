#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/calendar.h"

namespace dos {

// Host descriptors that stand for the first program's standard handles in place of CON, as a DOS
// user's redirection would: what Linux gave the host as its standard input, output and error.
// The host keeps them open and closes them; DOS only reads and writes them. -1 leaves that
// handle on CON.
struct HostStreams {
  int input = -1;   // handle 0, read
  int output = -1;  // handle 1, written
  int error = -1;   // handle 2, written
  // The user's terminal (/dev/tty), as the device TTY: what a program asks of the user when its
  // standard streams are files or pipes. -1: no such device.
  int terminal = -1;
};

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
  // Closes and commits of written files, and renames, reach the host's disk (fsync), but for a
  // program's hidden system scratch files (file_services.cpp). Off only for a drive nothing
  // needs to survive a power cut, to measure what the syncing costs.
  bool syncToDisk = true;
  // Empty: handles 0, 1 and 2 are CON, as DOS boots.
  std::optional<HostStreams> streams{};
  // "NAME=value" strings added to DOS's own environment (COMSPEC, PATH), which the first program
  // and every program it starts inherit.
  std::vector<std::string> environment{};
};

}  // namespace dos
