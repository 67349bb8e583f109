// The console functions 01h-0Ch and the CON device: keys through INT 16h by the vector with the
// INT 28h idle call while waiting, output through INT 29h by the vector.
#include "platform/bios/bda.h"
#include "platform/bios/interrupts.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/kernel.h"

namespace dos {

namespace {

using machine::FarPtr;
using machine::Registers;
constexpr uint8_t ReadKeyFn = 0x00;
constexpr uint8_t CheckKeyFn = 0x01;
constexpr uint8_t GetCursorFn = 0x03;

constexpr uint8_t CtrlC = 0x03;
constexpr uint8_t Bell = 0x07;
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t Tab = 0x09;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t CtrlZ = 0x1A;
constexpr uint8_t Escape = 0x1B;
constexpr uint8_t ExtendedPrefix = 0xE0;
constexpr uint16_t BreakKey = 0x0000;  // what the BIOS stores for Ctrl-Break
constexpr uint8_t TabStop = 8;
constexpr uint8_t ConLineMax = 127;  // the text of a line read from CON, and its CR
constexpr uint16_t ConLineText = 2;

}  // namespace

uint16_t Kernel::WaitKey() {
  for (;;) {
    Registers check;
    check.ah(CheckKeyFn);
    m_.Interrupt(bios::KeyboardInt, check);
    if (!check.Zero()) break;
    // Idle: resident programs may run while DOS waits, but not inside a critical error.
    if (CriticalErrorFlag() == 0) {
      Registers idle;
      m_.Interrupt(IdleInt, idle);
    }
  }
  Registers read;
  read.ah(ReadKeyFn);
  m_.Interrupt(bios::KeyboardInt, read);
  return read.ax;
}

uint8_t Kernel::ReadChar(bool checkBreak) {
  DosData& d = data();
  for (;;) {
    if (d.hasPendingScan) {
      d.hasPendingScan = 0;
      return d.pendingScan;
    }
    uint16_t key = WaitKey();
    uint8_t ch = uint8_t(key);
    if (key == BreakKey) {
      ch = CtrlC;
    } else if (ch == 0 || (ch == ExtendedPrefix && (key >> 8) != 0)) {
      d.pendingScan = uint8_t(key >> 8);
      d.hasPendingScan = 1;
      return 0;
    }
    if (checkBreak && ch == CtrlC) {
      ControlC();
      continue;
    }
    return ch;
  }
}

uint8_t Kernel::ReadCharWithEcho() {
  bool secondHalf = data().hasPendingScan;
  uint8_t ch = ReadChar(true);
  if (!secondHalf && ch != 0) WriteChar(ch);
  return ch;
}

std::optional<uint8_t> Kernel::DirectInput() {
  DosData& d = data();
  if (d.hasPendingScan) {
    d.hasPendingScan = 0;
    return d.pendingScan;
  }
  Registers check;
  check.ah(CheckKeyFn);
  m_.Interrupt(bios::KeyboardInt, check);
  if (check.Zero()) return std::nullopt;
  Registers read;
  read.ah(ReadKeyFn);
  m_.Interrupt(bios::KeyboardInt, read);
  uint8_t ch = read.al();
  if (read.ax != BreakKey && (ch == 0 || (ch == ExtendedPrefix && read.ah() != 0))) {
    d.pendingScan = read.ah();
    d.hasPendingScan = 1;
    return uint8_t(0);
  }
  return read.ax == BreakKey ? CtrlC : ch;
}

bool Kernel::InputReady() {
  if (data().hasPendingScan) return true;
  Registers check;
  check.ah(CheckKeyFn);
  m_.Interrupt(bios::KeyboardInt, check);
  if (check.Zero()) return false;
  if (check.ax == BreakKey || check.al() == CtrlC) {
    Registers read;
    read.ah(ReadKeyFn);
    m_.Interrupt(bios::KeyboardInt, read);
    ControlC();
    return false;
  }
  return true;
}

void Kernel::FlushInput() {
  auto& mem = m_.memory();
  data().hasPendingScan = 0;
  // Only what is already in the buffer: asking the BIOS with an empty buffer would wait for the
  // host's next keys.
  while (mem.Word(bios::bda::KeyBufferHead) != mem.Word(bios::bda::KeyBufferTail)) {
    Registers read;
    read.ah(ReadKeyFn);
    m_.Interrupt(bios::KeyboardInt, read);
  }
}

uint8_t Kernel::ReadLine(FarPtr buffer) {
  auto& mem = m_.memory();
  uint8_t max = mem.Byte(buffer);
  if (max == 0) return 0;
  std::string line;
  auto echo = [this](uint8_t ch) {
    if (ch < ' ' && ch != Tab) {
      WriteChar('^');
      WriteChar(uint8_t(ch + '@'));
    } else {
      WriteChar(ch);
    }
  };
  for (;;) {
    uint8_t ch = ReadChar(false);
    if (ch == 0) {
      ReadChar(false);  // an extended key: its scan code edits nothing
      continue;
    }
    if (ch == CtrlC) {
      ControlC();  // when it comes back, the line starts again
      line.clear();
      continue;
    }
    if (ch == CarriageReturn) break;
    if (ch == Backspace) {
      if (!line.empty()) {
        bool control = uint8_t(line.back()) < ' ' && line.back() != char(Tab);
        line.pop_back();
        WriteText(control ? "\b\b  \b\b" : "\b \b");
      }
      continue;
    }
    if (ch == Escape) {
      WriteText("\\\r\n");
      line.clear();
      continue;
    }
    if (ch < ' ' && ch != Tab && ch != CtrlZ) continue;
    if (line.size() + 1 >= max) {
      WriteChar(Bell);
      continue;
    }
    line += char(ch);
    echo(ch);
  }
  WriteChar(CarriageReturn);  // DOS echoes the CR alone; the program writes the line feed
  mem.SetByte(buffer + 1, uint8_t(line.size()));
  for (size_t i = 0; i < line.size(); ++i) mem.SetByte(buffer + uint32_t(2 + i), uint8_t(line[i]));
  mem.SetByte(buffer + uint32_t(2 + line.size()), CarriageReturn);
  return uint8_t(line.size());
}

void Kernel::WriteChar(uint8_t c) {
  if (c == Tab) {
    Registers where;
    where.ah(GetCursorFn);
    where.bh(m_.memory().Byte(bios::bda::ActivePage));
    m_.Interrupt(bios::VideoInt, where);
    int spaces = TabStop - where.dl() % TabStop;
    for (int i = 0; i < spaces; ++i) WriteChar(' ');
    return;
  }
  Registers r;
  r.al(c);
  m_.Interrupt(FastOutputInt, r);
}

void Kernel::WriteText(std::string_view text) {
  for (char c : text) WriteChar(uint8_t(c));
}

void Kernel::WriteDollarText(FarPtr text) {
  for (uint32_t i = 0; i < 0x10000; ++i) {
    uint8_t c = m_.memory().Byte(text + i);
    if (c == '$') break;
    WriteChar(c);
  }
}

void Kernel::CheckBreakPending() {
  if (data().breakPending) ControlC();
}

uint16_t Kernel::ReadCon(FarPtr buffer, uint16_t count) {
  auto& mem = m_.memory();
  DosData& d = data();
  if (d.conLinePos >= d.conLineLength) {
    FarPtr line{DataSegment, uint16_t(offsetof(DosData, conLine))};
    d.conLine[0] = ConLineMax;
    uint8_t n = ReadLine(line);
    WriteChar(LineFeed);
    d.conLine[ConLineText + n] = CarriageReturn;
    d.conLine[ConLineText + n + 1] = LineFeed;
    d.conLinePos = ConLineText;
    d.conLineLength = uint8_t(ConLineText + n + 2);
  }
  uint16_t given = 0;
  while (given < count && d.conLinePos < d.conLineLength) {
    mem.SetByte(buffer + given, d.conLine[d.conLinePos]);
    ++d.conLinePos;
    ++given;
  }
  return given;
}

}  // namespace dos
