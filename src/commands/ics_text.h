#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts of events between a calendar's SUMMARY (Unicode, UTF-8) and an event record's text
// (bytes of code page 437), and the time of day a record's text may start with.

namespace ics {

struct ClockTime {
  int hour;    // 0-23
  int minute;  // 0-59
  auto operator<=>(const ClockTime&) const = default;
};

// A time of day at the start of an event text, as people type it there: "9:30", "09:30",
// "21:30", "9:30 PM", "9:30pm", "12:15 AM". Its clock meaning: 12:30 PM is 12:30 and 12:15 AM
// is 0:15 (the table's sort counts every PM hour 12 later; that is its own business). `rest` is
// where the text after the time and the spaces behind it begins.
struct TimeAtStart {
  ClockTime time;
  size_t rest;
};
std::optional<TimeAtStart> ReadTimeAtStart(std::string_view text);

// "HH:MM", the form an import writes at the start of a text: 24 hours, two digits each, which
// the table's sort orders right.
std::string TimeText(ClockTime time);

// The UTF-8 text of code page 437 bytes, each byte its glyph.
std::string Cp437ToUtf8Text(std::string_view bytes);

// A SUMMARY made into a record's text.
struct RecordText {
  std::string bytes;  // code page 437
  // Each character written otherwise than as itself: what code page 437 lacks, and in an
  // ASCII-only text (a protected file) each one outside printable ASCII. `as` is what stands in
  // its place: its closest ASCII letter or sign, else '?'.
  struct Replaced {
    char32_t c;
    char as;
  };
  std::vector<Replaced> replaced;
  size_t cutFrom = 0;  // the text's length in characters before it was cut; 0: not cut
};
// Line breaks, tabs and other control characters become spaces: a record's text is one line.
// Text that is not well-formed UTF-8 counts one U+FFFD for each byte that is not.
RecordText Utf8ToRecordText(std::string_view utf8, bool asciiOnly, size_t mostCharacters);

// The code points of a UTF-8 text, one U+FFFD for each byte that is not well formed.
std::vector<char32_t> DecodeUtf8(std::string_view utf8);

}  // namespace ics
