#include "platform/dos/dos_path.h"

namespace dos::path {

namespace {

constexpr std::string_view Reserved = "\"*+,/:;<=>?[\\]|.";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool ValidNameChar(char c) {
  return uint8_t(c) > 0x20 && Reserved.find(c) == std::string_view::npos;
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

std::vector<std::string_view> SplitParts(std::string_view rest) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || IsSeparator(rest[i])) {
      if (i > start) parts.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::string DosPath::Directory() const {
  std::string text;
  for (const auto& c : components) {
    if (!text.empty()) text += '\\';
    text += c;
  }
  return text;
}

std::string DosPath::Text() const {
  std::string text = {char('A' + drive), ':', '\\'};
  return text + Directory();
}

Result<std::string> NormalizeName(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || extension.find('.') != std::string_view::npos) return Error::FileNotFound;
  for (char c : base) {
    if (!ValidNameChar(c)) return Error::FileNotFound;
  }
  for (char c : extension) {
    if (!ValidNameChar(c)) return Error::FileNotFound;
  }
  std::string out;
  for (char c : base.substr(0, BaseLength)) out += Upper(c);
  if (!extension.empty()) {
    out += '.';
    for (char c : extension.substr(0, ExtensionLength)) out += Upper(c);
  }
  return out;
}

Result<DosPath> Resolve(std::string_view path, uint8_t currentDrive, std::string_view currentDirectory) {
  if (path.empty() || path.size() > MaxPathLength) return Error::PathNotFound;
  DosPath result;
  result.drive = currentDrive;
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    char letter = Upper(rest[0]);
    if (letter < 'A' || letter > 'Z') return Error::PathNotFound;
    result.drive = uint8_t(letter - 'A');
    rest.remove_prefix(2);
    if (result.drive != currentDrive) currentDirectory = {};  // other drives start at their root
  }
  bool absolute = !rest.empty() && IsSeparator(rest[0]);
  if (!absolute) {
    for (auto part : SplitParts(currentDirectory)) result.components.emplace_back(part);
  }
  auto parts = SplitParts(rest);
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    bool last = i + 1 == parts.size();
    if (part == ".") continue;
    if (part == "..") {
      if (!result.components.empty()) result.components.pop_back();
      continue;
    }
    auto name = NormalizeName(part);
    if (!name.ok()) return last ? Error::FileNotFound : Error::PathNotFound;
    result.components.push_back(name.value);
  }
  if (result.Text().size() > MaxPathLength) return Error::PathNotFound;  // the whole path must fit
  return result;
}

std::string_view BaseName(std::string_view name) {
  return name.substr(0, name.find('.'));
}

}  // namespace dos::path
