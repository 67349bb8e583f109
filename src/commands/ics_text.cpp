#include "commands/ics_text.h"

#include "codepage/closest_ascii.h"
#include "codepage/cp437.h"

namespace ics {

namespace {
constexpr char32_t Replacement = 0xFFFD;
constexpr char Unknown = '?';
// A protected file keeps printable ASCII alone: doubled, a byte of 80h and above loses its top
// bit, and the pictures of 05h and 0Dh double into a line feed and DOS's end-of-file mark.
constexpr uint8_t FirstPrintable = 0x20;
constexpr uint8_t PastPrintable = 0x7F;
constexpr int HoursOnClockFace = 12;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The byte whose glyph is c, the pictures of the control codes included (a text may hold them),
// though not the line feed and carriage return, which no line of the event file can hold.
std::optional<uint8_t> Cp437Byte(char32_t c) {
  if (auto byte = codepage::Cp437FromUnicode(c)) return byte;
  for (int byte = 1; byte < 0x80; byte = byte == 0x1F ? 0x7F : byte + 1) {
    if (byte != '\n' && byte != '\r' && codepage::Cp437ToUnicode(uint8_t(byte)) == c) return uint8_t(byte);
  }
  return std::nullopt;
}
}  // namespace

std::optional<TimeAtStart> ReadTimeAtStart(std::string_view text) {
  // The hour: one or two digits, then the colon and two digits of minutes.
  size_t i = 0;
  while (i < text.size() && i < 2 && IsDigit(text[i])) ++i;
  if (i == 0 || i >= text.size() || text[i] != ':') return std::nullopt;
  int hour = std::stoi(std::string(text.substr(0, i)));
  if (i + 3 > text.size() || !IsDigit(text[i + 1]) || !IsDigit(text[i + 2])) return std::nullopt;
  int minute = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
  size_t end = i + 3;
  // AM or PM, right behind or after one space.
  size_t mark = end < text.size() && text[end] == ' ' ? end + 1 : end;
  if (mark + 2 <= text.size() && Lower(text[mark + 1]) == 'm' &&
      (Lower(text[mark]) == 'a' || Lower(text[mark]) == 'p') &&
      (mark + 2 == text.size() || text[mark + 2] == ' ')) {
    if (hour < 1 || hour > HoursOnClockFace) return std::nullopt;
    bool pm = Lower(text[mark]) == 'p';
    hour = hour % HoursOnClockFace + (pm ? HoursOnClockFace : 0);
    end = mark + 2;
  }
  // A time is a word of its own: "10:30x" is not one.
  if (end < text.size() && text[end] != ' ') return std::nullopt;
  if (hour > 23 || minute > 59) return std::nullopt;
  while (end < text.size() && text[end] == ' ') ++end;
  return TimeAtStart{{hour, minute}, end};
}

std::string TimeText(ClockTime time) {
  std::string text(5, ':');
  text[0] = char('0' + time.hour / 10);
  text[1] = char('0' + time.hour % 10);
  text[3] = char('0' + time.minute / 10);
  text[4] = char('0' + time.minute % 10);
  return text;
}

std::string Cp437ToUtf8Text(std::string_view bytes) {
  std::string out;
  for (char c : bytes) out += codepage::Cp437ToUtf8(uint8_t(c));
  return out;
}

std::vector<char32_t> DecodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  auto b = [&](size_t i) { return uint8_t(s[i]); };
  for (size_t i = 0; i < s.size();) {
    uint8_t lead = b(i);
    size_t length = lead < 0x80             ? 1
                    : (lead & 0xE0) == 0xC0 ? 2
                    : (lead & 0xF0) == 0xE0 ? 3
                    : (lead & 0xF8) == 0xF0 ? 4
                                            : 0;
    char32_t c = length == 1   ? lead
                 : length == 2 ? (lead & 0x1F)
                 : length == 3 ? (lead & 0x0F)
                               : (lead & 0x07);
    bool good = length != 0 && i + length <= s.size();
    for (size_t k = 1; good && k < length; ++k) {
      if ((b(i + k) & 0xC0) != 0x80) good = false;
      c = (c << 6) | (b(i + k) & 0x3F);
    }
    constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (good && (c < Least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) good = false;
    if (!good) {
      out.push_back(Replacement);
      ++i;
      continue;
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

RecordText Utf8ToRecordText(std::string_view utf8, bool asciiOnly, size_t mostCharacters) {
  RecordText t;
  std::vector<char32_t> chars = DecodeUtf8(utf8);
  if (chars.size() > mostCharacters) {
    t.cutFrom = chars.size();
    chars.resize(mostCharacters);
  }
  for (char32_t c : chars) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      t.bytes += ' ';
      continue;
    }
    std::optional<uint8_t> byte = Cp437Byte(c);
    if (byte && (!asciiOnly || (*byte >= FirstPrintable && *byte < PastPrintable))) {
      t.bytes += char(*byte);
      continue;
    }
    char as = codepage::ClosestAscii(c).value_or(Unknown);
    t.bytes += as;
    t.replaced.push_back({c, as});
  }
  return t;
}

}  // namespace ics
