#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/frame.h"
#include "host/terminal/terminal_size.h"

namespace host {

// Turns each frame into the bytes that bring the terminal from what it last showed to that
// frame: only the changed cells, each run of them placed with one cursor move, only the colour
// fields that change, the whole wrapped in synchronized output. It does no I/O; the caller
// sends the result with one write(). An empty result means the terminal already shows the frame.
//
// A terminal smaller than the guest's screen shows what it can: one as wide but short of rows
// shows the screen's first rows with a one-line hint below them (the rows not shown, the keys
// that leave); a narrower one, or one of a single row, shows a notice of the size needed
// instead. A graphics mode is shown as a notice too. The frame comes back whole as soon as it
// can be shown again. A larger terminal shows the guest's screen at its top left and the rest
// in the PC's black, erased so with each frame drawn whole.
//
// Blinking is the renderer's own, as the display adapter's is: a cell whose attribute has bit 7
// set shows its colours in the blink's visible half and its background alone (the character
// drawn in the background colour) in the other half, so it blinks in terminals that ignore
// SGR 5 too. The caller keeps the time and says which half it is.
class Renderer {
 public:
  struct Options {
    bool trueColour = false;  // exact VGA colours with 38;2 / 48;2 instead of the 16 ANSI ones
  };

  explicit Renderer(Options options);
  Renderer() : Renderer(Options{}) {}

  std::string Render(const Frame& frame, TerminalSize size);

  // Which half of the blink the next Render shows; the visible half until told otherwise.
  void SetBlinkShown(bool shown) { blinkShown_ = shown; }
  // The last Render drew blinking cells: the caller must render again when the half changes.
  bool Blinking() const { return blinking_; }
  // The last Render showed less than the guest's whole screen, the terminal being too small
  // for it: the size notice, or the first rows and the hint.
  bool TooSmall() const { return shown_ != Shown::Unknown && tooSmall_; }

  // The terminal's screen is no longer what was sent (after a resize, a suspend, or anything
  // else that wrote to it): the next Render clears it and draws everything.
  void Invalidate() {
    shown_ = Shown::Unknown;
    cursorShown_ = true;
  }

 private:
  enum class Shown { Unknown, Notice, Text };

  // The terminal's current graphic rendition. NoColour is the terminal's default after SGR 0.
  struct Pen {
    static constexpr int NoColour = -1;
    int foreground = NoColour;
    int background = NoColour;
  };

  // Each line of the notice (ended by '\n' but the last) on a row of its own, from the top.
  void RenderNotice(std::string_view notice, TerminalSize size, std::string& out);
  // The frame's first rowsShown rows, and when that is not all of them, the hint on the row
  // below.
  void RenderText(const Frame& frame, TerminalSize size, int rowsShown, std::string& out);
  void AppendHint(const Frame& frame, TerminalSize size, int rowsShown, std::string& out);
  void BeginSync(std::string& out);
  void BeginDrawing(std::string& out);
  // black: in the PC's black rather than the terminal's own background.
  void ClearScreen(std::string& out, bool black = false);
  // After a clear: erases each row shown of the frame's appearance that has enough blank cells of
  // the commonest blank background in that background, marking it in erased; returns it.
  int EraseBlankRows(const Frame& frame, int rowsShown, std::string& out, std::vector<bool>& erased);
  // The cell as this half of the blink shows it, with the blink bit cleared.
  Cell Appearance(Cell cell) const;
  void AppendCell(Cell cell, std::string& out);
  void AppendPen(Cell cell, std::string& out);
  void AppendColour(int pcColour, bool background, std::string& out) const;

  Options options_;
  Shown shown_ = Shown::Unknown;
  TerminalSize size_;
  std::string notice_;
  int shadowColumns_ = 0;
  int shadowRows_ = 0;
  std::vector<Cell> shadow_;      // what the terminal shows of the guest's screen, as Appearance gives it
  std::vector<Cell> appearance_;  // the frame being rendered, as Appearance gives it
  bool blinkShown_ = true;
  bool blinking_ = false;
  bool tooSmall_ = false;
  Pen pen_;
  bool drawing_ = false;     // the frame being built has begun its synchronized update
  bool cursorShown_ = true;  // as far as we know: a fresh terminal shows its cursor
  int cursorRow_ = -1;
  int cursorColumn_ = -1;
};

// How many rows of a text screen of columns x rows a terminal of `size` shows: all of them when
// it holds the screen; its own rows but the hint's when it is as wide and has room for a row
// and the hint; else none (the size notice).
int RowsShown(int columns, int rows, TerminalSize size);

// Said before a text screen of columns x rows is first shown in a terminal too small for it
// (under the install lines over a shell): the sizes, what a pop-up will show, and which keys it
// takes. Lines ended by '\n'; empty when the terminal holds the screen.
std::string SmallTerminalWarning(int columns, int rows, TerminalSize size);

}  // namespace host
