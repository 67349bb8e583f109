#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/runtime/console_state.h"

namespace rt {

// The text console programs write to: a window (absolute corners; positions inside relative to
// it), a cursor kept by the BIOS, a text attribute, output straight into video memory, and keys
// through INT 16h by the live vector so that every hook in the chain sees the reads.
class Console {
 public:
  static constexpr char Bel = 7;
  static constexpr char Backspace = 8;
  static constexpr char LineFeed = 10;
  static constexpr char CarriageReturn = 13;
  static constexpr char Enter = 13;
  static constexpr char Escape = 27;
  static constexpr uint8_t DefaultAttr = 0x07;

  Console(machine::Machine& m, ConsoleState& s) : m_(m), s_(s) {}

  // At program start: the screen as the BIOS has it, the whole screen as the window, light grey
  // on black.
  void Init();

  // A window that does not fit the screen, or whose corners are crossed, is ignored.
  void Window(int x1, int y1, int x2, int y2);
  int WindowLeft() const { return s_.windowLeft; }
  int WindowTop() const { return s_.windowTop; }
  int WindowRight() const { return s_.windowRight; }
  int WindowBottom() const { return s_.windowBottom; }

  // Positions relative to the window, from 1. A position outside the window is ignored.
  void GotoXY(int x, int y);
  int WhereX() const;
  int WhereY() const;

  uint8_t TextAttr() const { return s_.textAttr; }
  void SetTextAttr(uint8_t attr) { s_.textAttr = attr; }
  void TextColor(uint8_t colour);       // 0-15; bit 7 (add 128) blinks
  void TextBackground(uint8_t colour);  // taken modulo 8

  void ClrScr();  // the window filled with spaces in the text attribute, cursor home
  void ClrEol();  // from the cursor to the window's right edge

  // Characters at the cursor; 7 sounds the bell, 8 moves left within the window, 10 goes down a
  // line, 13 to the window's left edge; the window scrolls up at its bottom.
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});
  void Write(char c) { Write(std::string_view(&c, 1)); }

  // A key: a character, or 0 and then, at the next call, the scan code of an extended key.
  char ReadKey();
  bool KeyPressed();
  void Delay(uint32_t ms);
  void Bell();
  // A line with the console's own editing: printable characters are taken and shown (with echo
  // Masked, one '*' stands for each, never the character), backspace takes the last one back,
  // ENTER ends the line and moves to the next one; ESC ends it where it stands. At most
  // maxLength characters, and none past the window's right edge: a line that reaches the edge
  // takes no more, so it never wraps or scrolls the window.
  enum class Echo : uint8_t { Shown, Masked };
  struct LineRead {
    std::string text;
    bool escaped = false;
  };
  LineRead ReadLine(size_t maxLength, Echo echo);
  std::string ReadLn(size_t maxLength = 255) { return ReadLine(maxLength, Echo::Shown).text; }

  void SetRetraceWait(bool on) { s_.retraceWait = on; }

 private:
  struct Cursor {
    int column;  // absolute, from 1
    int row;
  };
  Cursor BiosCursor() const;
  void SetBiosCursor(Cursor c);
  void PutCell(int column, int row, uint8_t ch);
  void ScrollUp(uint8_t lines);
  void WaitForRetrace();

  machine::Machine& m_;
  ConsoleState& s_;
};

}  // namespace rt
