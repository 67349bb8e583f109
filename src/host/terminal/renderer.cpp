#include "host/terminal/renderer.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "codepage/cp437.h"
#include "codepage/pc_colours.h"
#include "host/terminal/escape_sequences.h"

namespace host {
namespace {

constexpr uint8_t ForegroundBits = 0x0F;
constexpr uint8_t BackgroundBits = 0x70;
constexpr uint8_t BlinkBit = 0x80;
constexpr uint8_t IntensityBit = 0x08;
// A row of a full redraw is erased in the background colour of its blanks (one cursor move and
// one ECH) when at least this many of its cells are such blanks, which then need not be sent.
constexpr int ErasedBlanksWorthIt = 16;

int Background(Cell cell) {
  return (cell.attr & BackgroundBits) >> 4;
}

// A cell that shows nothing but its background (00h shows as a space).
bool Blank(Cell cell) {
  return cell.ch == ' ' || cell.ch == 0x00;
}

using codepage::AnsiBackground;
using codepage::AnsiBrightForeground;
using codepage::AnsiColour;
using codepage::AnsiForeground;
constexpr int PcBlack = 0;

struct Rgb {
  uint8_t r, g, b;
};

// The VGA's power-on palette for the sixteen text colours (the DAC's 6-bit levels 00h, 15h,
// 2Ah, 3Fh scaled to eight bits); brown is dark yellow with its green halved.
constexpr std::array<Rgb, 16> VgaColours = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

using escape::AppendNumber;

// The frame counts rows and columns from 0, CUP from 1.
void AppendCursorTo(int row, int column, std::string& out) {
  escape::AppendCursorTo(row + 1, column + 1, out);
}

// A terminal short of rows keeps its last row for the hint; with fewer than this many rows it
// shows the size notice instead.
constexpr int HintedRowsLeast = 2;

// Only ESC and F1 reach the guest while its screen is not shown whole: they leave MORVEL, and
// a key that leaves can do no harm unseen (see TerminalHost).
constexpr std::string_view KeysNotice =
    "ESC or F1 leaves MORVEL; other keys ring until the terminal is larger";

// The notice instead of the screen: the size needed, then the keys.
std::string SizeNotice(const Frame& frame, TerminalSize size) {
  char text[96];
  std::snprintf(text, sizeof text, "MORVEL needs a terminal of at least %dx%d; this one is %dx%d",
                frame.columns, frame.rows, size.columns, size.rows);
  return std::string(text) + "\n" + std::string(KeysNotice);
}

// The hint under the rows shown, which fits 80 columns at any size of a terminal that wide.
std::string Hint(const Frame& frame, TerminalSize size, int rowsShown) {
  char text[96];
  std::snprintf(text, sizeof text,
                "Rows %d-%d need a terminal of %dx%d (this one is %dx%d); ESC or F1 leaves MORVEL",
                rowsShown + 1, frame.rows, frame.columns, frame.rows, size.columns, size.rows);
  return text;
}

std::string GraphicsNotice(uint8_t mode) {
  char text[64];
  std::snprintf(text, sizeof text, "Graphics mode %02Xh is not shown in the terminal", mode);
  return text;
}

}  // namespace

Renderer::Renderer(Options options) : options_(options) {}

std::string Renderer::Render(const Frame& frame, TerminalSize size) {
  std::string out;
  blinking_ = false;
  tooSmall_ = false;
  if (frame.graphics) {
    RenderNotice(GraphicsNotice(frame.mode), size, out);
    return out;
  }
  int rowsShown = RowsShown(frame.columns, frame.rows, size);
  tooSmall_ = rowsShown < frame.rows;
  if (rowsShown == 0) {
    RenderNotice(SizeNotice(frame, size), size, out);
  } else {
    RenderText(frame, size, rowsShown, out);
  }
  return out;
}

void Renderer::RenderNotice(std::string_view notice, TerminalSize size, std::string& out) {
  if (shown_ == Shown::Notice && notice_ == notice && size_ == size) return;
  drawing_ = false;
  BeginDrawing(out);
  ClearScreen(out);
  // Each line cut to the width, never wrapped; the lines beyond the last row left out.
  size_t start = 0;
  for (int row = 0; row < size.rows && start <= notice.size(); ++row) {
    size_t end = std::min(notice.find('\n', start), notice.size());
    if (row > 0) AppendCursorTo(row, 0, out);
    out += notice.substr(start, std::min(end - start, size_t(std::max(size.columns, 0))));
    start = end + 1;
  }
  out += escape::SynchronizedUpdateEnd;
  shown_ = Shown::Notice;
  notice_ = notice;
  size_ = size;
  cursorRow_ = cursorColumn_ = -1;
}

void Renderer::RenderText(const Frame& frame, TerminalSize size, int rowsShown, std::string& out) {
  appearance_.resize(frame.cells.size());
  for (size_t i = 0; i < frame.cells.size(); ++i) {
    blinking_ = blinking_ || (frame.cells[i].attr & BlinkBit) != 0;
    appearance_[i] = Appearance(frame.cells[i]);
  }
  const std::vector<Cell>& cells = appearance_;

  bool full =
      shown_ != Shown::Text || size_ != size || shadowColumns_ != frame.columns || shadowRows_ != frame.rows;
  drawing_ = false;
  // A full redraw: the terminal is cleared, in the PC's black where the terminal is larger than
  // the guest's screen (so that the rest of it reads as the PC's screen's surround, not as the
  // terminal's own background), and the rows mostly blank in the screen's commonest
  // background are erased in it; a blank cell of an erased row already shows what it must.
  std::vector<bool> erased;
  int erasedBackground = 0;
  if (full) {
    out.reserve(cells.size() * 8 + 256);
    BeginDrawing(out);
    ClearScreen(out, size.columns > frame.columns || size.rows > frame.rows);
    shadow_ = cells;
    shadowColumns_ = frame.columns;
    shadowRows_ = frame.rows;
    shown_ = Shown::Text;
    size_ = size;
    erasedBackground = EraseBlankRows(frame, rowsShown, out, erased);
    if (rowsShown < frame.rows) AppendHint(frame, size, rowsShown, out);
  }
  auto shown = [&](size_t i, int row) {
    if (!full) return cells[i] == shadow_[i];
    return erased[size_t(row)] && Blank(cells[i]) && Background(cells[i]) == erasedBackground;
  };

  for (int row = 0; row < rowsShown; ++row) {
    size_t rowStart = size_t(row) * size_t(frame.columns);
    int column = 0;
    while (column < frame.columns) {
      size_t i = rowStart + size_t(column);
      if (shown(i, row)) {
        ++column;
        continue;
      }
      BeginDrawing(out);
      AppendCursorTo(row, column, out);
      for (; column < frame.columns && !shown(i, row); ++column, ++i) {
        AppendCell(cells[i], out);
        shadow_[i] = cells[i];
      }
    }
  }

  // After drawing, the cursor is hidden and the terminal's own is wherever the last run ended.
  // A cursor on a row not shown is not shown either.
  if (frame.cursorShown && frame.cursorRow < rowsShown) {
    bool moved = frame.cursorRow != cursorRow_ || frame.cursorColumn != cursorColumn_;
    if (moved || !cursorShown_) {
      BeginSync(out);
      AppendCursorTo(frame.cursorRow, frame.cursorColumn, out);
      if (!cursorShown_) out += escape::ShowCursor;
      cursorShown_ = true;
      cursorRow_ = frame.cursorRow;
      cursorColumn_ = frame.cursorColumn;
    }
  } else if (cursorShown_) {
    BeginDrawing(out);
  }
  if (drawing_) out += escape::SynchronizedUpdateEnd;
}

int Renderer::EraseBlankRows(const Frame& frame, int rowsShown, std::string& out, std::vector<bool>& erased) {
  const std::vector<Cell>& cells = appearance_;
  std::array<int, 8> blanks{};
  for (Cell cell : cells) {
    if (Blank(cell)) ++blanks[size_t(Background(cell))];
  }
  int background = int(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
  erased.assign(size_t(frame.rows), false);
  for (int row = 0; row < rowsShown; ++row) {
    auto begin = cells.begin() + ptrdiff_t(row) * frame.columns;
    auto count = std::count_if(begin, begin + frame.columns,
                               [&](Cell cell) { return Blank(cell) && Background(cell) == background; });
    if (count < ErasedBlanksWorthIt) continue;
    if (pen_.background != background) {
      out += escape::Csi;
      AppendColour(background, true, out);
      out += 'm';
      pen_.background = background;
    }
    // ECH erases in the current background, as terminals that erase in colour (bce) do.
    AppendCursorTo(row, 0, out);
    escape::AppendEraseCharacters(frame.columns, out);
    erased[size_t(row)] = true;
  }
  return background;
}

// In the terminal's own colours, reversed, so that it is not taken for a row of the guest's
// screen: as wide as that screen, or as the terminal where that is narrower.
void Renderer::AppendHint(const Frame& frame, TerminalSize size, int rowsShown, std::string& out) {
  std::string hint = Hint(frame, size, rowsShown);
  hint.resize(size_t(std::max(frame.columns, std::min(int(hint.size()), size.columns))), ' ');
  AppendCursorTo(rowsShown, 0, out);
  out += escape::ReverseVideo;
  out += hint;
  out += escape::ResetPen;
  pen_ = Pen{};
}

void Renderer::BeginSync(std::string& out) {
  if (drawing_) return;
  drawing_ = true;
  out += escape::SynchronizedUpdateBegin;
}

// The cursor stays hidden while cells are drawn, so it is never seen travelling.
void Renderer::BeginDrawing(std::string& out) {
  BeginSync(out);
  if (cursorShown_) {
    out += escape::HideCursor;
    cursorShown_ = false;
  }
}

// Clearing with the default rendition leaves whatever lies outside the guest's screen in the
// terminal's own colours; with the background black it is black, since ED erases in the
// current background as terminals that erase in colour (bce) do: one erase, whose area the
// guest's cells then cover.
void Renderer::ClearScreen(std::string& out, bool black) {
  out += escape::ResetPen;
  pen_ = Pen{};
  if (black) {
    out += escape::Csi;
    AppendColour(PcBlack, true, out);
    out += 'm';
    pen_.background = PcBlack;
  }
  out += escape::CursorHome;
  out += escape::EraseScreen;
}

Cell Renderer::Appearance(Cell cell) const {
  if (!(cell.attr & BlinkBit)) return cell;
  uint8_t background = cell.attr & BackgroundBits;
  cell.attr = blinkShown_ ? uint8_t(cell.attr & ~BlinkBit) : uint8_t(background | (background >> 4));
  return cell;
}

void Renderer::AppendCell(Cell cell, std::string& out) {
  AppendPen(cell, out);
  out += codepage::Cp437ToUtf8(cell.ch);
}

void Renderer::AppendPen(Cell cell, std::string& out) {
  int foreground = cell.attr & ForegroundBits;
  int background = (cell.attr & BackgroundBits) >> 4;
  if (foreground == pen_.foreground && background == pen_.background) return;

  out += escape::Csi;
  bool first = true;
  auto separate = [&] {
    if (!first) out += ';';
    first = false;
  };
  if (foreground != pen_.foreground) {
    separate();
    AppendColour(foreground, false, out);
  }
  if (background != pen_.background) {
    separate();
    AppendColour(background, true, out);
  }
  out += 'm';
  pen_ = {foreground, background};
}

void Renderer::AppendColour(int pcColour, bool background, std::string& out) const {
  if (options_.trueColour) {
    const Rgb& c = VgaColours[size_t(pcColour)];
    out += background ? "48;2;" : "38;2;";
    AppendNumber(c.r, out);
    out += ';';
    AppendNumber(c.g, out);
    out += ';';
    AppendNumber(c.b, out);
    return;
  }
  // Attribute bit 7 blinks, so a background is never bright and 100-107 are not needed.
  int base = background ? AnsiBackground : (pcColour & IntensityBit) ? AnsiBrightForeground : AnsiForeground;
  AppendNumber(base + AnsiColour(pcColour), out);
}

int RowsShown(int columns, int rows, TerminalSize size) {
  if (size.columns >= columns && size.rows >= rows) return rows;
  if (size.columns >= columns && size.rows >= HintedRowsLeast) return size.rows - 1;
  return 0;
}

std::string SmallTerminalWarning(int columns, int rows, TerminalSize size) {
  int shown = RowsShown(columns, rows, size);
  if (shown == rows) return {};
  char sizes[128];
  std::snprintf(sizes, sizeof sizes,
                "morvel: this terminal is %dx%d, smaller than MORVEL's screen (%dx%d): until it\n",
                size.columns, size.rows, columns, rows);
  char what[128];
  if (shown > 0) {
    std::snprintf(what, sizeof what,
                  "grows, a pop-up shows its first %d rows and takes only ESC or F1, to leave.\n", shown);
  } else {
    std::snprintf(what, sizeof what,
                  "grows, a pop-up shows the size needed and takes only ESC or F1, to leave.\n");
  }
  return std::string(sizes) + what;
}

}  // namespace host
