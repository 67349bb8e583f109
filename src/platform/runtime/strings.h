#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// Texts as the programs' procedures describe them: positions count from 1, every text has a
// capacity and is cut to it on assignment. The operations work on any text; Str<N> is the
// fixed-capacity form that lives in a program's data segment (a length byte and N characters).

// The count characters from position pos (1-based); fewer when the text ends first, none when
// pos lies past the end.
inline std::string Copy(std::string_view s, int pos, int count) {
  if (pos < 1) pos = 1;
  if (count <= 0 || size_t(pos) > s.size()) return {};
  return std::string(s.substr(size_t(pos - 1), size_t(count)));
}

// The position of the first occurrence of sub in s, from 1; 0 when there is none (or sub is empty).
inline int Pos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  size_t at = s.find(sub);
  return at == std::string_view::npos ? 0 : int(at) + 1;
}

// Remove count characters from position pos; nothing when pos lies outside the text.
inline void Delete(std::string& s, int pos, int count) {
  if (pos < 1 || size_t(pos) > s.size() || count <= 0) return;
  s.erase(size_t(pos - 1), size_t(count));
}

// Put src in front of position pos (past the end: appended), then cut to capacity.
inline void Insert(std::string_view src, std::string& s, int pos, size_t capacity = 255) {
  if (pos < 1) pos = 1;
  size_t at = std::min(size_t(pos - 1), s.size());
  s.insert(at, src);
  if (s.size() > capacity) s.resize(capacity);
}

inline std::string UpCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return out;
}

// A whole number: leading spaces skipped, then an optional sign and digits to the end of the
// text, within the signed 32-bit range. Anything else (or nothing) is not a number.
inline std::optional<long> WholeNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  long value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + (s[i] - '0');
    if (value > 0x80000000L) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 0x7FFFFFFFL) return std::nullopt;
  return value;
}

// The whole number of a text; 0 when the text is not entirely one.
inline long ToNumber(std::string_view s) {
  return WholeNumber(s).value_or(0);
}

// The decimal text of a signed 32-bit value in its shortest form.
inline std::string IntToText(int32_t value) {
  return std::to_string(value);
}

#pragma pack(push, 1)
// A text of at most N characters in guest memory: a length byte, then the characters.
template <size_t N>
struct Str {
  static_assert(N >= 1 && N <= 255);
  uint8_t length;
  char chars[N];

  static constexpr size_t Capacity = N;

  std::string_view view() const { return {chars, length}; }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }
  int Length() const { return length; }
  bool Empty() const { return length == 0; }

  Str& operator=(std::string_view s) {
    length = uint8_t(std::min(s.size(), N));
    if (length > 0) std::memmove(chars, s.data(), length);  // an empty view may have no data
    return *this;
  }
  Str& operator=(const std::string& s) { return *this = std::string_view(s); }
  Str& operator=(const char* s) { return *this = std::string_view(s); }
  template <size_t M>
  Str& operator=(const Str<M>& other) {
    return *this = other.view();
  }

  // The character at position i (from 1); a position past the end reads as 0.
  char At(int i) const { return i >= 1 && i <= length ? chars[i - 1] : '\0'; }
  // Change the character at position i, within the text.
  void SetAt(int i, char c) {
    if (i >= 1 && i <= length) chars[i - 1] = c;
  }
  void Append(std::string_view s) { *this = str().append(s); }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  void Clear() { length = 0; }
};
#pragma pack(pop)

template <size_t N>
bool operator==(const Str<N>& a, std::string_view b) {
  return a.view() == b;
}

}  // namespace rt
