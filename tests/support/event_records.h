#pragma once
// An event file's records as the tests compare them.
#include <string>
#include <vector>

namespace testing_support {

// The records after the header line, each as "date line|text line".
inline std::vector<std::string> Records(const std::string& file) {
  std::vector<std::string> lines;
  size_t at = file.find("\r\n");
  for (at = at == std::string::npos ? file.size() : at + 2; at < file.size();) {
    size_t end = file.find("\r\n", at);
    if (end == std::string::npos) end = file.size();
    lines.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  std::vector<std::string> records;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) records.push_back(lines[i] + "|" + lines[i + 1]);
  return records;
}

}  // namespace testing_support
