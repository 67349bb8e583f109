// Resolve on any path text: every name it gives back is a DOS name (8.3, upper case, no
// separators, no "." or ".."), and resolving the answer again gives the same answer, so no
// path can climb out of the drive by a second pass.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dos/dos_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t split = text.find('\0');
  std::string path = text.substr(0, split);
  // The current directory is one DOS accepted earlier: itself a resolved path.
  std::string current;
  if (split != std::string::npos) {
    auto directory = dos::path::Resolve("\\" + text.substr(split + 1), 2, "");
    if (directory.ok()) current = directory.value.Directory();
  }
  auto resolved = dos::path::Resolve(path, 2, current);
  if (!resolved.ok()) return 0;
  for (const std::string& name : resolved.value.components) {
    if (name.empty() || name.size() > 12 || name == "." || name == "..") std::abort();
    if (name.find_first_of("\\/: *?") != std::string::npos) std::abort();
    for (char c : name) {
      if (c >= 'a' && c <= 'z') std::abort();
    }
    size_t dot = name.find('.');
    size_t base = dot == std::string::npos ? name.size() : dot;
    if (base == 0 || base > 8 || (dot != std::string::npos && name.size() - dot - 1 > 3)) std::abort();
  }
  auto again = dos::path::Resolve(resolved.value.Text(), 2, "");
  if (!again.ok() || again.value.Text() != resolved.value.Text()) std::abort();
  return 0;
}
