#include "start/check_screen.h"

#include <cstdio>
#include <string>

#include "platform/bios/bda.h"
#include "platform/runtime/console.h"
#include "start/morvel.h"
#include "video/screen.h"
#include "video/windows.h"

namespace morvel {

namespace {
constexpr uint8_t Title = 0x1E;
constexpr uint8_t Plain = 0x07;
constexpr uint8_t Escape = 0x1B;

std::string Hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", v & 0xFF);
  return text;
}

void DrawColourTable(Morvel& m, int top) {
  DirectWrite(m, "Colours (the last row blinks):", top, 2, Plain);
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      uint8_t attr = uint8_t(background << 4 | foreground);
      DirectWrite(m, Hex2(attr), top + 1 + background, 2 + foreground * 3, attr);
    }
  }
  for (int foreground = 0; foreground < 16; ++foreground) {
    DirectWrite(m, Hex2(0x80 | foreground), top + 9, 2 + foreground * 3, uint8_t(0x80 | foreground));
  }
}

void DrawGlyphs(Morvel& m, int row) {
  std::string glyphs;
  for (int c = 1; c < 32; ++c) glyphs.push_back(char(c));
  glyphs += " \x7F\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF";
  DirectWrite(m, "Glyphs: " + glyphs, row, 2, Plain);
  DirectWrite(m, "Calendar keys: \x18 \x19 \x1A \x1B", row + 1, 2, Plain);
}
}  // namespace

void CheckScreen(Morvel& m) {
  rt::Console con = m.console();
  uint8_t savedAttr = con.TextAttr();
  CursorPosition savedCursor = GetCursorPosition(m);
  SaveMainScreen(m);

  con.Window(1, 1, m.video().screenColumns, m.video().screenRows);
  con.SetTextAttr(Plain);
  con.ClrScr();
  DirectWrite(m, std::string(80, ' '), 1, 1, Title);
  DirectWrite(m, "MORVEL terminal check  -  press keys to see their codes, ESC leaves", 1, 2, Title);
  DrawColourTable(m, 3);
  DrawGlyphs(m, 14);
  FramedWindow(m, 56, 3, 70, 7, SingleFrame, 1, 15);
  FramedWindow(m, 56, 8, 70, 12, DoubleFrame, 4, 14);
  con.Window(1, 1, m.video().screenColumns, m.video().screenRows);
  DirectWrite(m, "single", 5, 60, 0x1F);
  DirectWrite(m, "double", 10, 60, 0x4E);

  machine::Machine& mach = m.machine();
  for (;;) {
    machine::Registers r;
    r.ah(0x10);  // the enhanced read: grey keys keep their E0 marks
    mach.Interrupt(0x16, r);
    uint8_t flags = mach.memory().Byte(bios::bda::ShiftFlags);
    std::string echo = "Key: scan " + Hex2(r.ah()) + "  character " + Hex2(r.al()) + " '" +
                       std::string(1, r.al() >= ' ' ? char(r.al()) : ' ') + "'  shift flags " + Hex2(flags);
    DirectWrite(m, echo + std::string(80 - echo.size() - 2, ' '), 18, 2, 0x0F);
    if (r.al() == Escape) break;
  }

  con.SetTextAttr(savedAttr);
  RestoreMainScreen(m);
  SetCursorPosition(m, savedCursor.column, savedCursor.row);
}

}  // namespace morvel
