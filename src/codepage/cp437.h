#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace codepage {

// Code page 437, the PC's character set, as the terminal shows it. Every byte has a visible
// glyph: 01h-1Fh and 7Fh are the pictures the PC's character generator draws for them, not
// control codes, and 00h is a blank. No byte maps to a control character, so a guest byte
// can never reach the terminal as one.
char32_t Cp437ToUnicode(uint8_t c);

// The byte whose glyph is c among the printable ones (20h-7Eh and 80h-FFh, as a keyboard types
// them and a file holds them); none when code page 437 lacks it.
std::optional<uint8_t> Cp437FromUnicode(char32_t c);

// The UTF-8 bytes of the glyph of c (one to three bytes).
std::string_view Cp437ToUtf8(uint8_t c);

// A Unicode code point in UTF-8, appended to out.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace codepage
