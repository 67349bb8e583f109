#include "codepage/closest_ascii.h"

#include <gtest/gtest.h>

#include "codepage/cp437.h"

namespace {

TEST(ClosestAscii, KnownCharacters) {
  struct Case {
    char32_t c;
    std::optional<char> ascii;
    const char* intent;
  };
  const Case cases[] = {
      {U'a', 'a', "ASCII is itself"},
      {U'~', '~', "the last printable ASCII character"},
      {U'\u00FC', 'u', "u umlaut"},
      {U'\u00C0', 'A', "the first letter of the accented half of Latin-1"},
      {U'\u00FF', 'y', "its last letter"},
      {U'\u00DF', 's', "sharp s"},
      {U'\u00D7', 'x', "the multiplication sign between the letters"},
      {U'\u00F7', '/', "the division sign between the letters"},
      {U'\u00D8', 'O', "O with stroke"},
      {U'\u0100', 'A', "the first letter of Latin Extended-A"},
      {U'\u0141', 'L', "L with stroke"},
      {U'\u0151', 'o', "o with double acute"},
      {U'\u0133', 'i', "the ij ligature keeps its first letter"},
      {U'\u0138', 'k', "kra"},
      {U'\u017E', 'z', "z with caron"},
      {U'\u017F', 's', "long s, the last of Latin Extended-A"},
      {U'\u00A0', ' ', "the non-breaking space"},
      {U'\u00A3', 'L', "the pound sign"},
      {U'\u2019', '\'', "the typographic apostrophe"},
      {U'\u201C', '"', "the opening double quotation mark"},
      {U'\u2013', '-', "the en dash"},
      {U'\u2026', '.', "the ellipsis"},
      {U'\u20AC', std::nullopt, "the euro sign has no letter near it"},
      {U'\u03B1', std::nullopt, "a Greek letter has none"},
      {U'\u2554', std::nullopt, "a box-drawing corner has none"},
      {U'\u0007', std::nullopt, "a control character has none"},
      {U'\u0180', std::nullopt, "past Latin Extended-A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codepage::ClosestAscii(c.c), c.ascii) << c.intent;
  }
}

// Every letter of code page 437's upper half that has a Latin base letter gets that letter, so
// that a protected file can hold something of each.
TEST(ClosestAscii, CodePageLettersAllHaveOne) {
  for (int byte = 0x80; byte <= 0xA5; ++byte) {
    char32_t c = codepage::Cp437ToUnicode(uint8_t(byte));
    std::optional<char> ascii = codepage::ClosestAscii(c);
    ASSERT_TRUE(ascii.has_value()) << "byte " << std::hex << byte;
    EXPECT_TRUE((*ascii >= 'A' && *ascii <= 'Z') || (*ascii >= 'a' && *ascii <= 'z'))
        << "byte " << std::hex << byte << " became " << *ascii;
  }
}

}  // namespace
