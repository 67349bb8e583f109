#include "codepage/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Decodes one UTF-8 sequence that must span the whole view; -1 when it is not well formed.
char32_t DecodeOne(std::string_view s) {
  if (s.empty()) return char32_t(-1);
  auto b = [&](size_t i) { return uint8_t(s[i]); };
  if (b(0) < 0x80) return s.size() == 1 ? b(0) : char32_t(-1);
  size_t length = (b(0) & 0xE0) == 0xC0 ? 2 : (b(0) & 0xF0) == 0xE0 ? 3 : 0;
  if (length == 0 || s.size() != length) return char32_t(-1);
  char32_t c = b(0) & (length == 2 ? 0x1F : 0x0F);
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return char32_t(-1);
    c = (c << 6) | (b(i) & 0x3F);
  }
  bool overlong = (length == 2 && c < 0x80) || (length == 3 && c < 0x800);
  return overlong ? char32_t(-1) : c;
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
    const char* intent;
  };
  const Case cases[] = {
      {0x00, U' ', "NUL is a blank cell"},
      {0x01, U'\u263A', "the first picture of a control code: the smiling face"},
      {0x07, U'\u2022', "BEL is a bullet, not a beep"},
      {0x0A, U'\u25D9', "LF is a picture, so it cannot move the terminal's cursor"},
      {0x1B, U'\u2190', "ESC is the left arrow, so it cannot start a sequence"},
      {0x18, U'\u2191', "the calendar's up arrow"},
      {0x19, U'\u2193', "the calendar's down arrow"},
      {0x1A, U'\u2192', "the calendar's right arrow"},
      {0x1F, U'\u25BC', "the last control picture"},
      {0x41, U'A', "ASCII is itself"},
      {0x7F, U'\u2302', "DEL is the house"},
      {0x80, U'\u00C7', "the first accented letter"},
      {0x9B, U'\u00A2', "CSI in 8-bit terminals is the cent sign here"},
      {0xB0, U'\u2591', "light shade"},
      {0xB3, U'\u2502', "single vertical line"},
      {0xBA, U'\u2551', "double vertical line"},
      {0xBB, U'\u2557', "double top-right corner"},
      {0xC4, U'\u2500', "single horizontal line"},
      {0xC9, U'\u2554', "double top-left corner"},
      {0xCD, U'\u2550', "double horizontal line"},
      {0xDB, U'\u2588', "full block"},
      {0xE1, U'\u00DF', "beta doubles as sharp s"},
      {0xF8, U'\u00B0', "degree sign"},
      {0xFE, U'\u25A0', "black square"},
      {0xFF, U'\u00A0', "the last byte is a non-breaking blank"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codepage::Cp437ToUnicode(c.byte), c.glyph) << c.intent;
  }
}

// Every byte's UTF-8 is well formed, says the same glyph as the table, and is no control
// character (C0, DEL or C1): no guest byte can reach the terminal as a control.
TEST(Cp437, EveryByteIsAPrintableGlyph) {
  for (int byte = 0; byte < 256; ++byte) {
    char32_t glyph = DecodeOne(codepage::Cp437ToUtf8(uint8_t(byte)));
    EXPECT_EQ(glyph, codepage::Cp437ToUnicode(uint8_t(byte))) << "byte " << byte;
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "byte " << byte;
  }
}

// A row shifted or entered twice would show as two bytes with one glyph; only NUL and the space
// share theirs.
TEST(Cp437, GlyphsAreDistinctApartFromTheBlank) {
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_TRUE(seen.insert(codepage::Cp437ToUnicode(uint8_t(byte))).second) << "byte " << byte;
  }
}

// Text comes back to its byte: every printable byte from its glyph; the pictures of the control
// codes and what code page 437 lacks come back as nothing.
TEST(Cp437, FromUnicodeFindsThePrintableBytes) {
  for (int byte = 0x20; byte < 256; ++byte) {
    if (byte == 0x7F) continue;
    EXPECT_EQ(codepage::Cp437FromUnicode(codepage::Cp437ToUnicode(uint8_t(byte))), uint8_t(byte))
        << "byte " << byte;
  }
  struct Case {
    char32_t c;
    const char* intent;
  };
  for (Case c : {Case{U'\u20AC', "the euro sign"}, Case{U'\u263A', "the picture of 01h"},
                 Case{U'\u2302', "the house at 7Fh"}, Case{U'\n', "a control code"}}) {
    EXPECT_EQ(codepage::Cp437FromUnicode(c.c), std::nullopt) << c.intent;
  }
}

}  // namespace
