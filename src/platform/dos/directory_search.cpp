// The text work of directory searches and the packed file times, apart from the drive.
#include "platform/dos/directory_search.h"

#include <algorithm>

#include "platform/dos/dos_path.h"
#include "platform/dos/host_drive.h"

namespace dos::search {

namespace {

constexpr size_t BaseLength = 8;
constexpr int FirstYear = 1980;
constexpr int LastYear = FirstYear + 127;
constexpr char Wildcard = '?';
constexpr char AnyRest = '*';

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// One part of a name into its place in the template, '*' filling the rest with '?'.
void PutPart(std::string_view part, char* place, size_t length) {
  for (size_t i = 0; i < length && i < part.size(); ++i) {
    if (part[i] == AnyRest) {
      std::fill(place + i, place + length, Wildcard);
      return;
    }
    place[i] = Upper(part[i]);
  }
}

// A DOS name in the template's form; "." and ".." are the directory's own entries.
std::string FcbForm(std::string_view name) {
  std::string form(TemplateLength, ' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), form.begin());
    return form;
  }
  size_t dot = name.find('.');
  PutPart(name.substr(0, dot), form.data(), BaseLength);
  if (dot != std::string_view::npos)
    PutPart(name.substr(dot + 1), form.data() + BaseLength, TemplateLength - BaseLength);
  return form;
}

}  // namespace

std::optional<std::string> Template(std::string_view name) {
  // Valid but for its wildcards: the same name with a letter in their places is one.
  std::string probe(name);
  std::replace_if(
      probe.begin(), probe.end(), [](char c) { return c == Wildcard || c == AnyRest; }, 'X');
  if (!path::NormalizeName(probe).ok()) return std::nullopt;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return FcbForm(name);
}

std::string NameOf(std::string_view pattern) {
  std::string base(pattern.substr(0, BaseLength)), extension(pattern.substr(BaseLength));
  base.erase(base.find_last_not_of(' ') + 1);
  extension.erase(extension.find_last_not_of(' ') + 1);
  return extension.empty() ? base : base + "." + extension;
}

bool Fits(std::string_view pattern, std::string_view name) {
  std::string form = FcbForm(name);
  for (size_t i = 0; i < TemplateLength; ++i) {
    if (pattern[i] != Wildcard && pattern[i] != form[i]) return false;
  }
  return true;
}

bool AttributesFit(uint8_t searched, uint8_t entry) {
  if (searched == attr::Volume) return entry & attr::Volume;
  if (entry & attr::Volume) return false;
  constexpr uint8_t AskedFor = attr::Hidden | attr::System | attr::Directory;
  return (entry & AskedFor & ~searched) == 0;
}

PackedTime Pack(const std::tm& local) {
  int year = local.tm_year + 1900;
  if (year < FirstYear) return {0, uint16_t(1 << 5 | 1)};
  if (year > LastYear) return {uint16_t(23 << 11 | 59 << 5 | 29), uint16_t(127 << 9 | 12 << 5 | 31)};
  PackedTime p;
  p.time = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | std::min(local.tm_sec, 59) / 2);
  p.date = uint16_t((year - FirstYear) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  return p;
}

std::tm Unpack(PackedTime packed) {
  std::tm t{};
  t.tm_year = (packed.date >> 9) + FirstYear - 1900;
  t.tm_mon = ((packed.date >> 5) & 0x0F) - 1;
  t.tm_mday = packed.date & 0x1F;
  t.tm_hour = packed.time >> 11;
  t.tm_min = (packed.time >> 5) & 0x3F;
  t.tm_sec = (packed.time & 0x1F) * 2;
  t.tm_isdst = -1;
  return t;
}

}  // namespace dos::search
