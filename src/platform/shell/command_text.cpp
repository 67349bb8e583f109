#include "platform/shell/command_text.h"

#include <cstdio>
#include <cstring>

namespace shell {

namespace {

constexpr std::string_view Delimiters = " \t,;=";
constexpr char SwitchChar = '/';
constexpr int FirstYear = 1980;

}  // namespace

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return upper;
}

Arguments SplitArguments(std::string_view text) {
  Arguments out;
  size_t i = 0;
  while (i < text.size()) {
    if (Delimiters.find(text[i]) != std::string_view::npos) {
      ++i;
      continue;
    }
    size_t end = text.find_first_of(Delimiters, i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(i, end - i);
    i = end;
    // Each '/' starts a switch; what comes before the first is the word.
    size_t slash = word.find(SwitchChar);
    if (slash != 0) out.words.emplace_back(word.substr(0, slash));
    while (slash != std::string_view::npos) {
      size_t next = word.find(SwitchChar, slash + 1);
      out.switches.emplace_back(word.substr(slash, next == std::string_view::npos ? next : next - slash));
      slash = next;
    }
  }
  return out;
}

std::optional<std::string> UnknownSwitch(const Arguments& args,
                                         std::initializer_list<std::string_view> known) {
  for (const std::string& given : args.switches) {
    bool found = false;
    for (std::string_view k : known) found = found || Upper(given) == k;
    if (!found) return given;
  }
  return std::nullopt;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("?*") != std::string_view::npos;
}

std::pair<std::string, std::string> SplitPath(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, cut + 1)), std::string(path.substr(cut + 1))};
}

std::string ListingLine(const dos::search::FoundEntry& entry) {
  std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
  std::string base = name, extension;
  if (name != "." && name != "..") {
    size_t dot = name.find('.');
    base = name.substr(0, dot);
    if (dot != std::string::npos) extension = name.substr(dot + 1);
  }
  char size[16];
  if (entry.attributes & dos::attr::Directory) {
    std::snprintf(size, sizeof size, " <DIR>    ");
  } else {
    std::snprintf(size, sizeof size, "%10lu", static_cast<unsigned long>(entry.size));
  }
  int hour = entry.time >> 11, minute = (entry.time >> 5) & 0x3F;
  int year = (entry.date >> 9) + FirstYear, month = (entry.date >> 5) & 0x0F, day = entry.date & 0x1F;
  int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  char line[64];
  std::snprintf(line, sizeof line, "%-8s %-3s%s %02d-%02d-%02d  %2d:%02d%c", base.c_str(), extension.c_str(),
                size, month, day, year % 100, hour12, minute, hour < 12 ? 'a' : 'p');
  return line;
}

std::string CountLine(uint32_t entries, uint64_t bytes) {
  char line[64];
  std::snprintf(line, sizeof line, "%9u file(s) %10llu bytes", entries,
                static_cast<unsigned long long>(bytes));
  return line;
}

std::string FreeLine(uint64_t bytes) {
  char line[64];
  std::snprintf(line, sizeof line, "%28llu bytes free", static_cast<unsigned long long>(bytes));
  return line;
}

std::string ApplyTemplate(std::string_view pattern, std::string_view name) {
  std::optional<std::string> own = dos::search::Template(name);
  std::string made(pattern);
  for (size_t i = 0; i < made.size() && own; ++i) {
    if (made[i] == '?') made[i] = (*own)[i];
  }
  return dos::search::NameOf(made);
}

}  // namespace shell
