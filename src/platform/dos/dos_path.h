#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/errors.h"

// DOS path names: a drive, directories and a final name, each cut to 8.3 and upper-cased, with
// "." and ".." folded in. Pure text work; which host file a path names is the drive's business.
namespace dos::path {

constexpr size_t MaxPathLength = 127;
constexpr size_t BaseLength = 8;
constexpr size_t ExtensionLength = 3;

struct DosPath {
  uint8_t drive = 0;                    // 0 = A:
  std::vector<std::string> components;  // from the root; empty: the root itself

  std::string Text() const;       // "C:\DIR\FILE.EXT"
  std::string Directory() const;  // "DIR" (no drive, no leading backslash), as function 47h gives it
};

// One name of a path, cut to 8 characters and an extension of 3 and upper-cased ("comevent" ->
// "COMEVENT", "LongFileName.text" -> "LONGFILE.TEX"). Wildcards, separators, spaces, control
// characters and DOS's reserved punctuation are refused, as are names with two dots or an empty
// base.
Result<std::string> NormalizeName(std::string_view name);

// A path as a program gives it, made absolute against the current drive (0 = A:) and that
// drive's current directory ("" for the root, else "DIR\SUB"). ".." at the root stays at the
// root. A bad name in a directory gives error 3; a bad final name error 2; a whole path longer
// than MaxPathLength error 3.
Result<DosPath> Resolve(std::string_view path, uint8_t currentDrive, std::string_view currentDirectory);

// The base of a final name, "NUL" for "NUL.TXT": devices are found by their base name.
std::string_view BaseName(std::string_view name);

}  // namespace dos::path
