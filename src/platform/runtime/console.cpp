#include "platform/runtime/console.h"

#include "platform/bios/bda.h"
#include "platform/machine/crtc.h"
#include "platform/runtime/interrupts.h"

namespace rt {

namespace {
constexpr uint16_t MonoSegment = 0xB000;
constexpr uint16_t ColourSegment = 0xB800;
constexpr uint8_t MonoMode = 7;
constexpr uint8_t Space = ' ';
constexpr uint16_t SpeakerPort = 0x61;
constexpr uint8_t SpeakerOn = 0x03;
constexpr uint32_t BellMs = 200;
}  // namespace

void Console::Init() {
  auto& mem = m_.memory();
  uint8_t mode = mem.Byte(bios::bda::VideoMode);
  s_.columns = uint8_t(mem.Word(bios::bda::ScreenColumns));
  if (s_.columns == 0) s_.columns = 80;
  uint8_t rowsMinusOne = mem.Byte(bios::bda::RowsMinusOne);
  s_.rows = uint8_t(rowsMinusOne ? rowsMinusOne + 1 : 25);
  s_.videoSegment =
      mode == MonoMode ? MonoSegment : uint16_t(ColourSegment + mem.Word(bios::bda::PageStart) / 16);
  s_.windowLeft = 1;
  s_.windowTop = 1;
  s_.windowRight = s_.columns;
  s_.windowBottom = s_.rows;
  s_.textAttr = DefaultAttr;
  s_.hasPendingScan = 0;
  s_.retraceWait = 0;
}

void Console::Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > s_.columns || y2 > s_.rows || x1 > x2 || y1 > y2) return;
  s_.windowLeft = uint8_t(x1);
  s_.windowTop = uint8_t(y1);
  s_.windowRight = uint8_t(x2);
  s_.windowBottom = uint8_t(y2);
  GotoXY(1, 1);
}

void Console::GotoXY(int x, int y) {
  int column = s_.windowLeft + x - 1;
  int row = s_.windowTop + y - 1;
  if (x < 1 || y < 1 || column > s_.windowRight || row > s_.windowBottom) return;
  SetBiosCursor({column, row});
}

int Console::WhereX() const {
  return BiosCursor().column - s_.windowLeft + 1;
}
int Console::WhereY() const {
  return BiosCursor().row - s_.windowTop + 1;
}

void Console::TextColor(uint8_t colour) {
  s_.textAttr = uint8_t((s_.textAttr & 0x70) | (colour & 0x8F));
}
void Console::TextBackground(uint8_t colour) {
  s_.textAttr = uint8_t((s_.textAttr & 0x8F) | ((colour & 0x07) << 4));
}

Console::Cursor Console::BiosCursor() const {
  machine::Registers r;
  r.ah(video_fn::GetCursor);
  r.bh(m_.memory().Byte(bios::bda::ActivePage));
  m_.Interrupt(VideoInt, r);
  return {r.dl() + 1, r.dh() + 1};
}

void Console::SetBiosCursor(Cursor c) {
  machine::Registers r;
  r.ah(video_fn::SetCursor);
  r.bh(m_.memory().Byte(bios::bda::ActivePage));
  r.dh(uint8_t(c.row - 1));
  r.dl(uint8_t(c.column - 1));
  m_.Interrupt(VideoInt, r);
}

void Console::WaitForRetrace() {
  // As the screen layer does on a CGA: store during a vertical retrace, else at the start of
  // the next horizontal one.
  uint8_t status = m_.In(machine::port::ColourStatus);
  if (status & machine::DisplayStatus::VerticalRetrace) return;
  while (m_.In(machine::port::ColourStatus) & machine::DisplayStatus::HorizontalRetrace) {
  }
  while (!(m_.In(machine::port::ColourStatus) & machine::DisplayStatus::HorizontalRetrace)) {
  }
}

void Console::PutCell(int column, int row, uint8_t ch) {
  if (s_.retraceWait) WaitForRetrace();
  machine::FarPtr cell{s_.videoSegment, uint16_t(((row - 1) * s_.columns + (column - 1)) * 2)};
  m_.memory().SetByte(cell, ch);
  m_.memory().SetByte(cell + 1, s_.textAttr);
}

// BIOS scroll-up of the whole window by lines (0: clear it), filling with the text attribute.
void Console::ScrollUp(uint8_t lines) {
  machine::Registers r;
  r.ah(video_fn::ScrollUp);
  r.al(lines);
  r.bh(s_.textAttr);
  r.ch(uint8_t(s_.windowTop - 1));
  r.cl(uint8_t(s_.windowLeft - 1));
  r.dh(uint8_t(s_.windowBottom - 1));
  r.dl(uint8_t(s_.windowRight - 1));
  m_.Interrupt(VideoInt, r);
}

void Console::ClrScr() {
  ScrollUp(0);
  SetBiosCursor({s_.windowLeft, s_.windowTop});
}

void Console::ClrEol() {
  Cursor c = BiosCursor();
  for (int column = c.column; column <= s_.windowRight; ++column) PutCell(column, c.row, Space);
}

void Console::Write(std::string_view text) {
  Cursor c = BiosCursor();
  for (char ch : text) {
    switch (ch) {
      case Bel: Bell(); continue;
      case Backspace:
        if (c.column > s_.windowLeft) --c.column;
        continue;
      case CarriageReturn: c.column = s_.windowLeft; continue;
      case LineFeed: ++c.row; break;
      default:
        PutCell(c.column, c.row, uint8_t(ch));
        if (++c.column > s_.windowRight) {
          c.column = s_.windowLeft;
          ++c.row;
        }
        break;
    }
    if (c.row > s_.windowBottom) {
      ScrollUp(1);
      c.row = s_.windowBottom;
    }
  }
  SetBiosCursor(c);
}

void Console::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

char Console::ReadKey() {
  if (s_.hasPendingScan) {
    s_.hasPendingScan = 0;
    return char(s_.pendingScan);
  }
  machine::Registers r;
  r.ah(key_fn::Read);
  m_.Interrupt(KeyboardInt, r);
  if (r.al() == 0) {
    s_.pendingScan = r.ah();
    s_.hasPendingScan = 1;
  }
  return char(r.al());
}

bool Console::KeyPressed() {
  if (s_.hasPendingScan) return true;
  machine::Registers r;
  r.ah(key_fn::Check);
  m_.Interrupt(KeyboardInt, r);
  return !r.Zero();
}

void Console::Delay(uint32_t ms) {
  m_.Delay(ms);
}

void Console::Bell() {
  uint8_t control = m_.In(SpeakerPort);
  m_.Out(SpeakerPort, uint8_t(control | SpeakerOn));
  m_.Delay(BellMs);
  m_.Out(SpeakerPort, uint8_t(control & ~SpeakerOn));
}

Console::LineRead Console::ReadLine(size_t maxLength, Echo echo) {
  constexpr char Mask = '*';
  LineRead line;
  for (;;) {
    char ch = ReadKey();
    if (ch == 0) {
      ReadKey();  // an extended key: its scan code edits nothing
      continue;
    }
    if (ch == Enter) break;
    if (ch == Escape) {
      line.escaped = true;
      return line;
    }
    if (ch == Backspace) {
      if (!line.text.empty()) {
        line.text.pop_back();
        Write("\b \b");
      }
      continue;
    }
    // Nothing goes in the edge column: the cursor behind it would wrap to the next row.
    bool atEdge = BiosCursor().column >= s_.windowRight;
    if (uint8_t(ch) < ' ' || line.text.size() >= maxLength || atEdge) continue;
    line.text.push_back(ch);
    Write(echo == Echo::Masked ? Mask : ch);
  }
  WriteLn();
  return line;
}

}  // namespace rt
