#include "host/screen_print.h"

#include "host/cp437.h"
#include "host/frame.h"

namespace host {

std::string PrintScreen(const machine::Machine& m, bool attrs) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  Frame frame = CaptureFrame(m);
  std::string out;
  if (frame.graphics) {
    out += "(graphics mode, not shown)\n";
  } else {
    for (int row = 0; row < frame.rows; ++row) {
      std::string line;
      size_t kept = 0;
      for (int column = 0; column < frame.columns; ++column) {
        uint8_t ch = frame.At(row, column).ch;
        line += Cp437ToUtf8(ch);
        if (ch != ' ' && ch != 0) kept = line.size();
      }
      line.resize(kept);
      out += line + "\n";
    }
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
  out += "--\n";
  return out;
}

}  // namespace host
