#include "codepage/cp437.h"

#include <array>

namespace codepage {
namespace {

// Row by row, sixteen bytes a row. 00h shows as a space; FFh is the PC's non-breaking blank.
// clang-format off
constexpr std::array<char16_t, 256> Glyphs = {
    // 00h: the character generator's pictures for the control codes
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    // 10h: the arrows at 18h-1Bh are up, down, right, left
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
    // 20h-7Eh: ASCII
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'@', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'[', u'\\', u']', u'^', u'_',
    u'`', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}', u'~',
    u'\u2302',  // 7Fh: the house
    // 80h: accented letters
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    // 90h
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    // A0h
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    // B0h: shades and the box-drawing set
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    // C0h
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    // D0h: box drawing, then the blocks
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    // E0h: Greek and mathematics
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    // F0h
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};
// clang-format on

// A row too short or too long would shift every glyph after it.
static_assert(Glyphs[0x20] == u' ' && Glyphs[0x7F] == u'\u2302' && Glyphs[0xFF] == u'\u00A0');

struct Utf8 {
  std::array<char, 3> bytes{};
  uint8_t size = 0;
};

// Every glyph lies in the Basic Multilingual Plane, so three bytes suffice.
constexpr Utf8 Encode(char16_t c) {
  Utf8 u;
  if (c < 0x80) {
    u.bytes[0] = char(c);
    u.size = 1;
  } else if (c < 0x800) {
    u.bytes[0] = char(0xC0 | (c >> 6));
    u.bytes[1] = char(0x80 | (c & 0x3F));
    u.size = 2;
  } else {
    u.bytes[0] = char(0xE0 | (c >> 12));
    u.bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
    u.bytes[2] = char(0x80 | (c & 0x3F));
    u.size = 3;
  }
  return u;
}

constexpr std::array<Utf8, 256> EncodeAll() {
  std::array<Utf8, 256> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = Encode(Glyphs[i]);
  return table;
}

constexpr std::array<Utf8, 256> Utf8Glyphs = EncodeAll();

}  // namespace

char32_t Cp437ToUnicode(uint8_t c) {
  return Glyphs[c];
}

std::optional<uint8_t> Cp437FromUnicode(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return uint8_t(c);
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (Glyphs[size_t(byte)] == c) return uint8_t(byte);
  }
  return std::nullopt;
}

std::string_view Cp437ToUtf8(uint8_t c) {
  const Utf8& u = Utf8Glyphs[c];
  return {u.bytes.data(), u.size};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace codepage
