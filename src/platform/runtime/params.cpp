#include "platform/runtime/params.h"

#include <vector>

#include "platform/dos/psp.h"
#include "platform/runtime/program.h"

namespace rt {

namespace {

constexpr uint32_t MaxEnvironmentBytes = 0x8000;

bool Separates(char c) {
  return uint8_t(c) <= ' ';
}

std::vector<std::string> Words(const Program& p) {
  const auto& psp = p.memory().At<dos::Psp>({p.psp(), 0});
  std::string_view tail(psp.tail, std::min<size_t>(psp.tailLength, dos::MaxTailLength));
  std::vector<std::string> words;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && Separates(tail[i])) ++i;
    size_t start = i;
    while (i < tail.size() && !Separates(tail[i])) ++i;
    if (i > start) words.emplace_back(tail.substr(start, i - start));
  }
  return words;
}

// After the environment's strings and their closing zero: a word count, then the path.
std::string ProgramPath(const Program& p) {
  uint16_t env = p.memory().At<dos::Psp>({p.psp(), 0}).environment;
  if (env == 0) return {};
  auto& mem = p.memory();
  uint32_t at = 1;  // no strings: the closing zero alone
  if (mem.Byte({env, 0}) != 0) {
    at = 0;
    while (at + 1 < MaxEnvironmentBytes &&
           !(mem.Byte({env, uint16_t(at)}) == 0 && mem.Byte({env, uint16_t(at + 1)}) == 0)) {
      ++at;
    }
    at += 2;
  }
  at += 2;  // the count
  std::string path;
  for (; at < MaxEnvironmentBytes; ++at) {
    char c = char(mem.Byte({env, uint16_t(at)}));
    if (c == 0) break;
    path += c;
  }
  return path;
}

}  // namespace

int ParamCount(const Program& p) {
  return int(Words(p).size());
}

std::string ParamStr(const Program& p, int i) {
  if (i == 0) return ProgramPath(p);
  auto words = Words(p);
  return i >= 1 && size_t(i) <= words.size() ? words[size_t(i - 1)] : std::string();
}

}  // namespace rt
