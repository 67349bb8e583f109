/*
 * Checks the exact bytes that the escape-sequence builders append for cursor moves, margins,
 * erases, private modes, keyboard flags and bare numbers. A table pairs a builder call with its
 * expected bytes, and a single loop runs the table, so a new builder needs only a new entry.
 */
#include "host/terminal/escape_sequences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

namespace escape = host::escape;

struct BuilderCase {
  const char* intent;
  std::function<void(std::string&)> build;
  // Made from a string literal, so the view ends at the first NUL: a sequence containing a zero
  // byte would be cut short here.
  std::string_view bytes;
};

// Each builder appends to what the buffer holds already, as a frame is built in one string.
TEST(EscapeSequences, BuildersAppendTheirSequence) {
  const BuilderCase cases[] = {
      {"a cursor move, both counted from 1", [](std::string& out) { escape::AppendCursorTo(1, 80, out); },
       "\x1b[1;80H"},
      {"a cursor move as a string of its own", [](std::string& out) { out += escape::CursorTo(12, 7); },
       "\x1b[12;7H"},
      {"a row alone leaves the column out", [](std::string& out) { escape::AppendCursorToRow(25, out); },
       "\x1b[25H"},
      {"margins with a bottom", [](std::string& out) { escape::AppendMargins(3, 20, out); }, "\x1b[3;20r"},
      {"margins to the last row leave the bottom out",
       [](std::string& out) { escape::AppendMargins(3, 0, out); }, "\x1b[3r"},
      {"an erase of a row's cells", [](std::string& out) { escape::AppendEraseCharacters(132, out); },
       "\x1b[132X"},
      {"a private mode set", [](std::string& out) { escape::AppendPrivateMode(1049, 'h', out); },
       "\x1b[?1049h"},
      {"a private mode reset, as the filter's numbers are",
       [](std::string& out) { escape::AppendPrivateMode(uint32_t{65535}, 'l', out); }, "\x1b[?65535l"},
      {"the keyboard flags in force", [](std::string& out) { escape::AppendKeyboardFlagsReport(0, out); },
       "\x1b[?0u"},
      {"the largest 32-bit number whole",
       [](std::string& out) { escape::AppendNumber(uint32_t{4294967295}, out); }, "4294967295"},
  };
  for (const BuilderCase& c : cases) {
    // Starting from a non-empty string shows up a builder that assigns instead of appending:
    // margins 3 to 20 must give "before" followed by ESC [3;20r.
    std::string out = "before";
    c.build(out);
    EXPECT_EQ(out, "before" + std::string(c.bytes)) << c.intent;
  }
}

}  // namespace
