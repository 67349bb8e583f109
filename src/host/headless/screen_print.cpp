/*
 * Turns a frame's cells into UTF-8 text through one shared row routine: the full print keeps every
 * row, the other drops empty rows at the bottom.
 */
#include "host/headless/screen_print.h"

#include <vector>

#include "codepage/cp437.h"

namespace host {

namespace {

// A zero cell counts as blank too, so a row of zeros trims to nothing.
bool Blank(uint8_t ch) {
  return ch == ' ' || ch == 0;
}

// One row's characters in UTF-8, without its trailing blanks.
std::string RowText(const Frame& frame, int row) {
  std::string line;
  size_t kept = 0;
  for (int column = 0; column < frame.columns; ++column) {
    uint8_t ch = frame.At(row, column).ch;
    line += codepage::Cp437ToUtf8(ch);
    // A length in bytes, not columns, as a character may take several; inner blanks stay, so "A B
    // " keeps 3.
    if (!Blank(ch)) kept = line.size();
  }
  line.resize(kept);
  return line;
}

}  // namespace

std::string PrintScreen(const machine::Machine& m, bool attrs) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  Frame frame = CaptureFrame(m);
  std::string out;
  if (frame.graphics) {
    out += "(graphics mode, not shown)\n";
  } else {
    for (int row = 0; row < frame.rows; ++row) out += RowText(frame, row) + "\n";
    if (attrs) {
      for (int row = 0; row < frame.rows; ++row) {
        for (int column = 0; column < frame.columns; ++column) {
          uint8_t a = frame.At(row, column).attr;
          out += Hex[a >> 4];
          out += Hex[a & 15];
        }
        out += "\n";
      }
    }
  }
  // Written in graphics mode too, so each print ends alike.
  out += "--\n";
  return out;
}

std::string ScreenLeftBehind(const Frame& frame) {
  if (frame.graphics) return {};
  std::vector<std::string> rows;
  size_t used = 0;
  for (int row = 0; row < frame.rows; ++row) {
    rows.push_back(RowText(frame, row));
    // Text in rows 0 and 2 only gives 3, keeping the empty row between.
    if (!rows.back().empty()) used = rows.size();
  }
  std::string out;
  for (size_t row = 0; row < used; ++row) out += rows[row] + "\n";
  return out;
}

}  // namespace host
