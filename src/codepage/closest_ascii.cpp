#include "codepage/closest_ascii.h"

#include <string_view>

namespace codepage {
namespace {

// The base letter of each of U+00C0-U+00FF, the accented half of Latin-1, in code point order:
// Æ and Œ keep their first letter, Þ is T, ß is s; × and ÷ are the signs written in ASCII.
constexpr std::string_view Latin1Letters = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
// The same for U+0100-U+017F, Latin Extended-A (the letters of Central and Northern Europe).
constexpr std::string_view ExtendedALetters =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTt"
    "UuUuUu"
    "UuUuUuWwYyYZzZzZzs";
static_assert(Latin1Letters.size() == 0x40 && ExtendedALetters.size() == 0x80);

struct Near {
  char32_t c;
  char ascii;
};
// Signs and punctuation outside those ranges that ASCII writes plainly, in code point order.
constexpr Near Signs[] = {
    {0x00A0, ' '}, {0x00A1, '!'},  {0x00A2, 'c'},  {0x00A3, 'L'}, {0x00A5, 'Y'},  {0x00A6, '|'},
    {0x00AA, 'a'}, {0x00AB, '"'},  {0x00AD, '-'},  {0x00B2, '2'}, {0x00B3, '3'},  {0x00B4, '\''},
    {0x00B5, 'u'}, {0x00B7, '.'},  {0x00B8, ','},  {0x00B9, '1'}, {0x00BA, 'o'},  {0x00BB, '"'},
    {0x00BF, '?'}, {0x0192, 'f'},  {0x2002, ' '},  {0x2003, ' '}, {0x2007, ' '},  {0x2009, ' '},
    {0x200A, ' '}, {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'}, {0x2013, '-'},  {0x2014, '-'},
    {0x2015, '-'}, {0x2018, '\''}, {0x2019, '\''}, {0x201A, ','}, {0x201B, '\''}, {0x201C, '"'},
    {0x201D, '"'}, {0x201E, '"'},  {0x2022, '*'},  {0x2026, '.'}, {0x202F, ' '},  {0x2032, '\''},
    {0x2033, '"'}, {0x2039, '<'},  {0x203A, '>'},  {0x20A7, 'P'}, {0x2212, '-'},
};

}  // namespace

std::optional<char> ClosestAscii(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return char(c);
  if (c >= 0xC0 && c < 0x100) return Latin1Letters[c - 0xC0];
  if (c >= 0x100 && c < 0x180) return ExtendedALetters[c - 0x100];
  for (const Near& n : Signs) {
    if (n.c == c) return n.ascii;
  }
  return std::nullopt;
}

}  // namespace codepage
