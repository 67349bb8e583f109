#pragma once
#include <optional>

namespace codepage {

// The ASCII character that stands closest to c, for a place that holds ASCII alone (a protected
// event file, whose scrambling loses the top bit of every byte, or a text the PC's code page
// cannot show): a letter without its accent or stroke (ü as u, Ł as L), a quotation mark or
// dash without its typographic form, a space for the non-breaking ones. c itself when it is
// printable ASCII; none when nothing stands close enough (a Greek letter, a box-drawing line,
// the euro sign), and the caller decides what to put there.
std::optional<char> ClosestAscii(char32_t c);

}  // namespace codepage
