/*
 * Renders a frame, then usually a changed one or the same one at another terminal size, and checks
 * what the renderer returns. The Renderer tests compare bytes, text and flags; the RendererVterm
 * tests, built only when libvterm is present, feed the bytes to an emulated terminal and compare
 * its cells with the frame. A renderer remembers what it sent last, so the order of Render calls
 * is part of each test, and a case that must start clean makes its own renderer. BlueScreen is the
 * usual first frame, and the ChangeCases table serves both kinds of test: once for the exact
 * bytes, once for the resulting screen.
 */
#include "host/terminal/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codepage/cp437.h"

#ifdef MORVEL_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

using host::Cell;
using host::Frame;
using host::TerminalSize;

// Marks put around the output of an update. The exact-byte tests expect them around a non-empty
// update and expect an empty string, without marks, when there is nothing to draw.
constexpr std::string_view SyncBegin = "\x1b[?2026h";
constexpr std::string_view SyncEnd = "\x1b[?2026l";
constexpr TerminalSize Size80x25{80, 25};

// PC colour -> ANSI colour, written out: the PC has blue in bit 0, ANSI has red there.
constexpr int AnsiOf[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Wider than a byte so that the components compare with libvterm's and print as numbers.
struct Rgb {
  int r, g, b;
};
// Indexed by PC colour, not by ANSI colour. Entry 6 is brown, with its green halved to 85, and not
// the dark yellow 170, 170, 0 that the pattern of the other entries would give.
constexpr Rgb VgaOf[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

std::string Wrapped(std::string_view body) {
  return std::string(SyncBegin) + std::string(body) + std::string(SyncEnd);
}

// White on blue everywhere, the guest's cursor off; one glyph in the corner is drawn, so the
// renderer's pen ends at 1Fh (the blanks need no drawing after the erase in blue).
Frame BlueScreen() {
  // Attribute 1Fh is background 1 (blue) in the high bits and foreground 15 (bright white) in the
  // low four.
  Frame f(80, 25, {' ', 0x1F});
  f.At(0, 0) = {'M', 0x1F};
  return f;
}

// Row and column count from 0, as in Frame::At, while the expected sequences count from 1: row 12,
// column 40 appears as ESC [13;41H.
struct Change {
  int row, column;
  Cell cell;
};

struct ChangeCase {
  const char* intent;
  std::vector<Change> changes;
  // Written for a first frame from BlueScreen, whose pen ends at 1Fh. Another first frame could
  // leave another pen and need other SGR bytes for the same change.
  std::string body;  // what the second frame sends between its synchronized-update marks
};

const std::vector<ChangeCase>& ChangeCases() {
  // Expected colours follow from AnsiOf: foreground 14 is ANSI 11, sent as 90 + 3 = 93, and
  // background 4 is ANSI 1, sent as 41. For attribute C2h the blink bit is dropped first, leaving
  // background 4 and foreground 2, hence 32;41. A blank going from 1Fh to 9Fh gains only the blink
  // bit and so sends nothing.
  static const std::vector<ChangeCase> cases = {
      {"a new glyph in the same colours needs no SGR", {{12, 40, {'A', 0x1F}}}, "\x1b[13;41HA"},
      {"only the foreground changes", {{12, 40, {0x18, 0x1E}}}, "\x1b[13;41H\x1b[93m\xe2\x86\x91"},
      {"only the background changes", {{12, 40, {' ', 0x4F}}}, "\x1b[13;41H\x1b[41m "},
      {"both colours in one SGR", {{12, 40, {'x', 0x42}}}, "\x1b[13;41H\x1b[32;41mx"},
      {"a blinking cell in the blink's visible half: its colours, no SGR 5",
       {{12, 40, {'x', 0xC2}}},
       "\x1b[13;41H\x1b[32;41mx"},
      {"setting only the blink bit changes nothing in the visible half", {{12, 40, {' ', 0x9F}}}, ""},
      {"adjacent cells are one run",
       {{3, 10, {'a', 0x1F}}, {3, 11, {'b', 0x1F}}, {3, 12, {'c', 0x1F}}},
       "\x1b[4;11Habc"},
      {"separate cells are placed each",
       {{3, 10, {'a', 0x1F}}, {20, 70, {'b', 0x1F}}},
       "\x1b[4;11Ha\x1b[21;71Hb"},
      {"the pen carries over to the next run",
       {{3, 10, {'a', 0x1E}}, {3, 20, {'b', 0x1E}}},
       "\x1b[4;11H\x1b[93ma\x1b[4;21Hb"},
      {"the last cell of the screen", {{24, 79, {0xBC, 0x1F}}}, "\x1b[25;80H\xe2\x95\x9d"},
  };
  return cases;
}

// Takes the frame by value, so the caller's first frame stays as it was and can be compared or
// used again.
Frame Changed(Frame f, const std::vector<Change>& changes) {
  for (const Change& c : changes) f.At(c.row, c.column) = c.cell;
  return f;
}

TEST(Renderer, SendsOnlyChangedCellsAndChangedPenFields) {
  for (const ChangeCase& c : ChangeCases()) {
    host::Renderer r;
    Frame before = BlueScreen();
    // The first render draws the whole screen and its bytes are dropped; it only gives the
    // renderer the screen and pen that the next call is compared against.
    r.Render(before, Size80x25);
    // No body means no output whatsoever, so the marks must be missing too.
    std::string expected = c.body.empty() ? "" : Wrapped(c.body);
    EXPECT_EQ(r.Render(Changed(before, c.changes), Size80x25), expected) << c.intent;
  }
}

TEST(Renderer, AnUnchangedScreenSendsNothing) {
  host::Renderer r;
  Frame f = BlueScreen();
  f.cursorShown = true;
  // Shows that the renderer does draw this frame, so that the empty result below can't come from
  // one that sends nothing at all.
  ASSERT_FALSE(r.Render(f, Size80x25).empty());
  EXPECT_EQ(r.Render(f, Size80x25), "");
}

TEST(Renderer, TheCursorAloneSendsOnlyCursorControl) {
  struct Case {
    const char* intent;
    bool shownBefore;
    bool shownAfter;
    int row, column;
    std::string body;
  };
  // Each case starts from row 5, column 10. Turning the cursor off must send no move, even though
  // the frame's position changes to 0, 0 as well; turning it on sends the position first and then
  // shows it, even where that position is the old one.
  const Case cases[] = {
      {"moving a shown cursor is one CUP", true, true, 7, 2, "\x1b[8;3H"},
      {"the guest turns it off", true, false, 0, 0, "\x1b[?25l"},
      {"the guest turns it on where it was", false, true, 5, 10, "\x1b[6;11H\x1b[?25h"},
  };
  for (const Case& c : cases) {
    host::Renderer r;
    Frame f = BlueScreen();
    f.cursorShown = c.shownBefore;
    f.cursorRow = 5;
    f.cursorColumn = 10;
    r.Render(f, Size80x25);
    f.cursorShown = c.shownAfter;
    f.cursorRow = c.row;
    f.cursorColumn = c.column;
    EXPECT_EQ(r.Render(f, Size80x25), Wrapped(c.body)) << c.intent;
  }
}

TEST(Renderer, TheNoticeIsNotSentAgainUntilSomethingChanges) {
  host::Renderer r;
  Frame f = BlueScreen();
  ASSERT_NE(r.Render(f, {70, 20}).find("this one is 70x20"), std::string::npos);
  EXPECT_TRUE(r.TooSmall());
  EXPECT_EQ(r.Render(f, {70, 20}), "");
  EXPECT_TRUE(r.TooSmall()) << "still shown";
  // One row more doesn't make the terminal wide enough, but the notice quotes the size, so it has
  // to be sent again.
  EXPECT_NE(r.Render(f, {70, 21}).find("this one is 70x21"), std::string::npos);
  // Wide enough now but a row short: the notice gives way to the rows that fit, and the terminal
  // still counts as too small.
  r.Render(f, {80, 24});
  EXPECT_TRUE(r.TooSmall()) << "the rows that fit are not the whole screen";
  EXPECT_EQ(r.Render(f, {80, 24}), "") << "nor are they sent again";
  r.Render(f, Size80x25);
  EXPECT_FALSE(r.TooSmall()) << "the frame is back";
  // The size stays too small here, so only the change to a graphics frame can clear the flag.
  Frame graphics;
  graphics.graphics = true;
  r.Render(graphics, {70, 20});
  EXPECT_FALSE(r.TooSmall()) << "the graphics notice is no size notice";
}

TEST(Renderer, ARowNotShownSendsNothingAndHidesTheCursorThere) {
  struct Case {
    const char* intent;
    std::vector<Change> changes;
    bool cursorShown;
    int cursorRow;
    std::string body;  // between the synchronized-update marks; empty: nothing sent
  };
  // A terminal of 24 rows shows 23 of the frame, indices 0 to 22, and keeps its last row for a
  // hint. Row 22 is therefore the last that may be drawn or hold the cursor, and row 23 the first
  // that must send nothing. The cursor cases leave the column alone, so they expect column 1 on
  // the wire.
  const std::vector<Case> cases = {
      {"a change on the last row shown is drawn", {{22, 5, {'x', 0x1F}}}, false, 0, "\x1b[23;6Hx"},
      {"a change on a row below them is not", {{23, 5, {'x', 0x1F}}, {24, 79, {'y', 0x1F}}}, false, 0, ""},
      {"the guest's cursor on a row shown is shown", {}, true, 22, "\x1b[23;1H\x1b[?25h"},
      {"the guest's cursor on a row not shown is not", {}, true, 23, ""},
  };
  for (const Case& c : cases) {
    host::Renderer r;
    Frame before = BlueScreen();
    r.Render(before, {80, 24});
    // Built from the frame already drawn, so the listed cells and the cursor set below are the
    // only differences.
    Frame after = Changed(before, c.changes);
    after.cursorShown = c.cursorShown;
    after.cursorRow = c.cursorRow;
    EXPECT_EQ(r.Render(after, {80, 24}), c.body.empty() ? "" : Wrapped(c.body)) << c.intent;
    EXPECT_TRUE(r.TooSmall()) << c.intent;
  }
}

TEST(Renderer, ATerminalTooSmallIsWarnedOfBeforeThePopUp) {
  struct Case {
    TerminalSize size;
    int rows;  // the PC's screen, 80 columns wide
    std::string warning;
    const char* intent;
  };
  // One row goes to the hint, so 24 rows show 23 and 40 rows show 39. Too few columns rule out
  // showing rows at all, so 79x30 is told of the size needed even though its rows would be enough.
  const Case cases[] = {
      {{80, 25}, 25, "", "the screen fits: no word"},
      {{120, 40}, 25, "", "larger: no word"},
      {{80, 24},
       25,
       "morvel: this terminal is 80x24, smaller than MORVEL's screen (80x25): until it\n"
       "grows, a pop-up shows its first 23 rows and takes only ESC or F1, to leave.\n",
       "one row short: the rows that fit"},
      {{80, 40},
       43,
       "morvel: this terminal is 80x40, smaller than MORVEL's screen (80x43): until it\n"
       "grows, a pop-up shows its first 39 rows and takes only ESC or F1, to leave.\n",
       "43 rows"},
      {{79, 30},
       25,
       "morvel: this terminal is 79x30, smaller than MORVEL's screen (80x25): until it\n"
       "grows, a pop-up shows the size needed and takes only ESC or F1, to leave.\n",
       "too narrow: the notice"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::SmallTerminalWarning(80, c.rows, c.size), c.warning) << c.intent;
  }
}

TEST(Renderer, ABlinkRedrawsOnlyTheBlinkingCells) {
  host::Renderer r;
  Frame f = BlueScreen();
  // Attribute 9Eh is the blink bit with yellow on blue. In the hidden half the foreground takes
  // the background's colour, PC 1 or ANSI 4, so one SGR 34 and the two characters are the whole
  // update.
  f.At(3, 10) = {'1', 0x9E};
  f.At(3, 11) = {'5', 0x9E};
  r.Render(f, Size80x25);
  r.SetBlinkShown(false);
  EXPECT_EQ(r.Render(f, Size80x25), Wrapped("\x1b[4;11H\x1b[34m15"));
  // Clearing bit 7 while the cells are hidden must bring them back in yellow, although the blink
  // phase itself hasn't changed.
  f.At(3, 10).attr = 0x1E;
  f.At(3, 11).attr = 0x1E;
  EXPECT_NE(r.Render(f, Size80x25), "");
  EXPECT_FALSE(r.Blinking()) << "no blinking cell left: no more blink wake-ups";
}

#ifdef MORVEL_HAVE_VTERM

// A terminal emulator to read the renderer's bytes back, cell by cell.
class Vterm {
 public:
  // libvterm takes the rows first, the reverse of this constructor's order.
  Vterm(int columns = 80, int rows = 25) : vt_(vterm_new(rows, columns)) {
    // The renderer sends glyphs as UTF-8, such as E2 86 91 for the up arrow; without this each of
    // those bytes would be taken as a character of its own.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // A lambda without captures converts to the C function pointer wanted here, so the object
    // comes in through the user pointer. Returning 1 accepts the property; 0 would tell libvterm
    // that the change was refused.
    callbacks_.settermprop = [](VTermProp prop, VTermValue* v, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Vterm*>(user)->cursorVisible = v->boolean;
      return 1;
    };
    // libvterm keeps both pointers, to the callbacks and to this object, so neither may move while
    // the terminal lives. Registering before the reset lets the reset's own property changes
    // arrive too.
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Vterm() { vterm_free(vt_); }
  // A copy would free the same terminal twice, and its callbacks would still report to the first
  // object.
  Vterm(const Vterm&) = delete;
  Vterm& operator=(const Vterm&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  VTermScreenCell At(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  // An erased cell holds no character and shows a blank.
  char32_t Char(int row, int column) const {
    // A wide or combined cell can hold several code points; the first is enough for the single
    // glyphs drawn here.
    char32_t c = At(row, column).chars[0];
    return c == 0 ? U' ' : c;
  }
  std::u32string Row(int row, int columns) const {
    std::u32string text;
    for (int column = 0; column < columns; ++column) {
      char32_t c = Char(row, column);
      text += c == 0 ? U' ' : c;
    }
    return text;
  }
  // Asks the terminal's state layer for the position, so it is known even while the cursor is
  // hidden.
  VTermPos Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  bool cursorVisible = true;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

::testing::AssertionResult IsIndexed(const VTermColor& c, int index) {
  // VTermColor is a union, so the kind must be checked before the index is read. The index is a
  // byte, cast to int below so that it prints as a number and not as a character.
  if (!VTERM_COLOR_IS_INDEXED(&c)) return ::testing::AssertionFailure() << "not a palette colour";
  if (c.indexed.idx != index) return ::testing::AssertionFailure() << "index " << int(c.indexed.idx);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsRgb(const VTermColor& c, Rgb want) {
  if (!VTERM_COLOR_IS_RGB(&c)) return ::testing::AssertionFailure() << "not an RGB colour";
  if (c.rgb.red != want.r || c.rgb.green != want.g || c.rgb.blue != want.b)
    return ::testing::AssertionFailure()
           << "rgb " << int(c.rgb.red) << "," << int(c.rgb.green) << "," << int(c.rgb.blue);
  return ::testing::AssertionSuccess();
}

// The terminal shows every cell of the frame (of its first `rows` rows when given): its glyph
// and its colours as palette indices, a blinking cell as in the blink's visible half; no cell is
// left to the terminal's own blinking.
::testing::AssertionResult Shows(const Vterm& vt, const Frame& f, int rows = -1) {
  // A negative count means the whole frame. With a count given, the rows below it are left
  // unchecked, since a short terminal has its hint there.
  for (int row = 0; row < (rows < 0 ? f.rows : rows); ++row) {
    for (int column = 0; column < f.columns; ++column) {
      Cell want = f.At(row, column);
      VTermScreenCell got = vt.At(row, column);
      auto where = [&] { return ::testing::AssertionFailure() << "at " << row << "," << column << ": "; };
      // A blank shows only its background: erased (no character) or a space, in any foreground.
      bool blank = want.ch == ' ' || want.ch == 0x00;
      // Erased and written blanks both become a space, because the renderer may leave a blank
      // undrawn after an erase. Any other cell that was never written keeps 0 and fails the
      // comparison.
      char32_t glyph = blank && got.chars[0] == 0 ? U' ' : got.chars[0];
      if (glyph != codepage::Cp437ToUnicode(want.ch)) return where() << "glyph " << got.chars[0];
      // Four bits of foreground give 16 colours: attribute 1Eh has PC colour 14, which must appear
      // as index 11.
      if (!blank && !IsIndexed(got.fg, AnsiOf[want.attr & 0x0F])) return where() << "foreground";
      // The mask leaves out the blink bit: 9Fh shifted right by four is 9, and masked it is 1, PC
      // blue, which must appear as index 4.
      if (!IsIndexed(got.bg, AnsiOf[(want.attr >> 4) & 0x07])) return where() << "background";
      if (got.attrs.blink) return where() << "SGR 5";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(RendererVterm, BoxDrawingAndArrows) {
  struct Case {
    int row, column;
    uint8_t byte;
    char32_t glyph;
    const char* intent;
  };
  const Case cases[] = {
      {0, 0, 0xC9, U'\u2554', "double top-left corner"},
      {0, 1, 0xCD, U'\u2550', "double horizontal"},
      {0, 2, 0xBB, U'\u2557', "double top-right corner"},
      {1, 0, 0xBA, U'\u2551', "double vertical"},
      {2, 0, 0xC8, U'\u255A', "double bottom-left corner"},
      {2, 2, 0xBC, U'\u255D', "double bottom-right corner"},
      {3, 0, 0xDA, U'\u250C', "single top-left corner"},
      {3, 1, 0xC4, U'\u2500', "single horizontal"},
      {3, 2, 0xB3, U'\u2502', "single vertical"},
      {4, 0, 0x18, U'\u2191', "up arrow"},
      {4, 1, 0x19, U'\u2193', "down arrow"},
      {4, 2, 0x1A, U'\u2192', "right arrow"},
      {4, 3, 0x1B, U'\u2190', "left arrow, the ESC byte"},
      {4, 4, 0x00, U' ', "NUL shows as a blank"},
      {4, 5, 0x7F, U'\u2302', "DEL shows as the house"},
  };
  Frame f(80, 25);
  // Sets the character alone; the cell keeps the frame's own attribute.
  for (const Case& c : cases) f.At(c.row, c.column).ch = c.byte;
  Vterm vt;
  // A new renderer has no earlier frame to compare with, so it draws the whole screen.
  vt.Feed(host::Renderer().Render(f, Size80x25));
  for (const Case& c : cases) EXPECT_EQ(vt.Char(c.row, c.column), c.glyph) << c.intent;
}

// Control-code bytes among the cells would move the terminal's cursor or start a sequence; every
// byte must land in its own cell as its glyph.
TEST(RendererVterm, EveryByteLandsInItsOwnCell) {
  Frame f(80, 25);
  // The attribute runs from 1 to 7Fh and starts over: byte 126 gets 7Fh and byte 127 gets 01h. Bit
  // 7 thus stays clear and no cell blinks, while neighbouring cells differ and force pen changes
  // between the bytes.
  for (int n = 0; n < 256; ++n) f.cells[size_t(n)] = {uint8_t(n), uint8_t(n % 0x7F + 1)};
  Vterm vt;
  vt.Feed(host::Renderer().Render(f, Size80x25));
  EXPECT_TRUE(Shows(vt, f));
}

TEST(RendererVterm, SixteenForegroundsAndEightBackgroundsAsPaletteIndices) {
  Frame f(80, 25);
  for (int colour = 0; colour < 16; ++colour) f.At(colour, 0) = {'F', uint8_t(colour)};
  // Only eight backgrounds exist because bit 7 means blink: colour 4 gives 47h, light grey on red.
  // The letter makes sure that the cell is drawn and not just erased.
  for (int colour = 0; colour < 8; ++colour) f.At(colour, 1) = {'B', uint8_t(colour << 4 | 0x07)};
  Vterm vt;
  vt.Feed(host::Renderer().Render(f, Size80x25));
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_TRUE(IsIndexed(vt.At(colour, 0).fg, AnsiOf[colour])) << "PC foreground " << colour;
  }
  for (int colour = 0; colour < 8; ++colour) {
    EXPECT_TRUE(IsIndexed(vt.At(colour, 1).bg, AnsiOf[colour])) << "PC background " << colour;
  }
}

TEST(RendererVterm, TrueColourGivesTheVgaPalette) {
  Frame f(80, 25);
  for (int colour = 0; colour < 16; ++colour) f.At(colour, 0) = {'F', uint8_t(colour)};
  for (int colour = 0; colour < 8; ++colour) f.At(colour, 1) = {'B', uint8_t(colour << 4 | 0x07)};
  Vterm vt;
  vt.Feed(host::Renderer({.trueColour = true}).Render(f, Size80x25));
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_TRUE(IsRgb(vt.At(colour, 0).fg, VgaOf[colour])) << "PC foreground " << colour;
  }
  for (int colour = 0; colour < 8; ++colour) {
    EXPECT_TRUE(IsRgb(vt.At(colour, 1).bg, VgaOf[colour])) << "PC background " << colour;
    // Colour 7 is the foreground given to the background cells above; on grey the two are equal,
    // yet both must still be sent as RGB.
    EXPECT_TRUE(IsRgb(vt.At(colour, 1).fg, VgaOf[7])) << "PC background " << colour;
  }
}

// The blink is drawn by the renderer, half by half, so it shows in terminals that ignore SGR 5.
TEST(RendererVterm, BitSevenBlinksBetweenTheColoursAndTheBackground) {
  struct Case {
    Cell cell;
    int hiddenForeground;  // the ANSI foreground in the hidden half
    const char* intent;
  };
  // The hidden foreground is the background's colour mapped to ANSI: CEh has background 4 after
  // masking, which is ANSI 1. The last case has no blink bit, so yellow stays at ANSI 11 in both
  // halves.
  const Case cases[] = {
      {{'*', 0x8E}, 0, "yellow on black: black on black"},
      {{'*', 0xCE}, 1, "yellow on red: red on red"},
      {{'7', 0xF1}, 7, "blue on white: white on white, the intensity gone with the colour"},
      {{'*', 0x0E}, 11, "bit 7 clear: the colours in both halves"},
  };
  for (const Case& c : cases) {
    Frame f(80, 25);
    f.At(0, 5) = c.cell;
    host::Renderer r;
    Vterm vt;
    vt.Feed(r.Render(f, Size80x25));
    EXPECT_TRUE(Shows(vt, f)) << c.intent;
    EXPECT_EQ(r.Blinking(), (c.cell.attr & 0x80) != 0) << c.intent;

    r.SetBlinkShown(false);
    // Kept as a string because the steady cell must cause no output in this half, which the
    // emulator's screen alone couldn't show.
    std::string hidden = r.Render(f, Size80x25);
    vt.Feed(hidden);
    EXPECT_EQ(vt.Char(0, 5), char32_t(c.cell.ch)) << c.intent << ": the character stays";
    EXPECT_TRUE(IsIndexed(vt.At(0, 5).fg, c.hiddenForeground)) << c.intent;
    EXPECT_TRUE(IsIndexed(vt.At(0, 5).bg, AnsiOf[(c.cell.attr >> 4) & 0x07])) << c.intent;
    EXPECT_FALSE(vt.At(0, 5).attrs.blink) << c.intent;
    if (!(c.cell.attr & 0x80)) {
      EXPECT_EQ(hidden, "") << c.intent << ": nothing to redraw";
    }

    r.SetBlinkShown(true);
    vt.Feed(r.Render(f, Size80x25));
    EXPECT_TRUE(Shows(vt, f)) << c.intent << ": and back";
  }
}

TEST(RendererVterm, CursorWhereAndWhenTheGuestShowsIt) {
  struct Step {
    bool shown;
    int row, column;
    const char* intent;
  };
  const Step steps[] = {
      {true, 10, 20, "shown on the first frame"},
      {true, 24, 79, "moved to the last cell"},
      {false, 24, 79, "turned off"},
      {true, 0, 0, "on again elsewhere"},
  };
  host::Renderer r;
  Vterm vt;
  Frame f = BlueScreen();
  for (const Step& s : steps) {
    f.cursorShown = s.shown;
    f.cursorRow = s.row;
    f.cursorColumn = s.column;
    // Flips between a space (20h) and an exclamation mark (21h), so each step has exactly one cell
    // to draw.
    f.At(12, 12).ch ^= 1;  // some drawing, so the cursor must come back after it
    vt.Feed(r.Render(f, Size80x25));
    EXPECT_EQ(vt.cursorVisible, s.shown) << s.intent;
    if (s.shown) {
      EXPECT_EQ(vt.Cursor().row, s.row) << s.intent;
      EXPECT_EQ(vt.Cursor().col, s.column) << s.intent;
    }
  }
}

TEST(RendererVterm, AChangeLeavesTheWholeScreenRight) {
  for (const ChangeCase& c : ChangeCases()) {
    host::Renderer r;
    Vterm vt;
    Frame before = BlueScreen();
    // Yellow on blue in the corner leaves the pen at 1Eh, not the 1Fh that the table's bytes
    // assume. Only the resulting screen is compared here, so the changes are tried from a second
    // pen as well.
    before.At(0, 0) = {0xC9, 0x1E};
    before.At(0, 1) = {0xCD, 0x1E};
    vt.Feed(r.Render(before, Size80x25));
    Frame after = Changed(before, c.changes);
    vt.Feed(r.Render(after, Size80x25));
    EXPECT_TRUE(Shows(vt, after)) << c.intent;
  }
}

TEST(RendererVterm, InvalidateRedrawsAScreenSomeoneElseWroteOn) {
  host::Renderer r;
  Vterm vt;
  Frame f = BlueScreen();
  f.At(5, 5) = {'Q', 0x4E};
  vt.Feed(r.Render(f, Size80x25));
  // Changes cells, cursor and colours behind the renderer's back and leaves the terminal's pen
  // red. Without Invalidate the next render of the same frame would find nothing to send and the
  // scribble would stay.
  vt.Feed("\x1b[0m\x1b[3;3Hscribbled over \x1b[31mthe screen");
  r.Invalidate();
  vt.Feed(r.Render(f, Size80x25));
  EXPECT_TRUE(Shows(vt, f));
}

// The row's text padded with blanks to the width.
std::u32string Padded(std::u32string text, int columns) {
  text.resize(size_t(columns), U' ');
  return text;
}

TEST(RendererVterm, ANarrowTerminalShowsTheSizeNeededAndTheKeysAndTheFrameComesBack) {
  struct Case {
    TerminalSize size;
    std::vector<std::u32string> lines;  // from the top; the rows below are blank
    const char* intent;
  };
  const Case cases[] = {
      {{70, 20},
       {U"MORVEL needs a terminal of at least 80x25; this one is 70x20",
        U"ESC or F1 leaves MORVEL; other keys ring until the terminal is larger"},
       "narrow and short"},
      {{79, 30},
       {U"MORVEL needs a terminal of at least 80x25; this one is 79x30",
        U"ESC or F1 leaves MORVEL; other keys ring until the terminal is larger"},
       "a column short, rows to spare"},
      {{30, 10},
       {U"MORVEL needs a terminal of at", U"ESC or F1 leaves MORVEL; other"},
       "cut to the width, never wrapped"},
      {{80, 1},
       {U"MORVEL needs a terminal of at least 80x25; this one is 80x1"},
       "a single row: no room for a row and a hint"},
  };
  for (const Case& c : cases) {
    host::Renderer r;
    Vterm vt(c.size.columns, c.size.rows);
    Frame f = BlueScreen();
    f.cursorShown = true;
    vt.Feed(r.Render(f, c.size));
    EXPECT_TRUE(r.TooSmall()) << c.intent;
    for (int row = 0; row < c.size.rows; ++row) {
      // Rows past the listed lines must be wholly blank; on a single-row terminal even the line
      // about the keys is left out.
      std::u32string line = size_t(row) < c.lines.size() ? c.lines[size_t(row)] : U"";
      EXPECT_EQ(vt.Row(row, c.size.columns), Padded(line, c.size.columns)) << c.intent << ", row " << row;
    }
    EXPECT_FALSE(vt.cursorVisible) << c.intent;

    // The repeated size has nothing new to send, so this fresh terminal depends on the bytes of
    // the resize alone. The renderer must redraw the whole frame and not just a difference from
    // the notice.
    Vterm big;
    big.Feed(r.Render(f, c.size));
    big.Feed(r.Render(f, Size80x25));
    EXPECT_TRUE(Shows(big, f)) << c.intent;
  }
}

// A frame whose every row is told from the others: its number at the left, on a colour of
// its own.
Frame NumberedRows() {
  Frame f = BlueScreen();
  for (int row = 0; row < f.rows; ++row) {
    // Row 9 gets 'J' on colour 1, attribute 1Eh, and row 24 gets 'Y' on colour 0. The remainder by
    // 8 keeps bit 7 clear, so no row blinks, and neighbouring rows differ in both letter and
    // background.
    f.At(row, 0) = {uint8_t('A' + row), uint8_t(0x0E | (row % 8) << 4)};
    f.At(row, 1) = {uint8_t('a' + row), 0x1E};
  }
  return f;
}

TEST(RendererVterm, AShortTerminalShowsTheRowsThatFitAndAHintBelowThem) {
  struct Case {
    TerminalSize size;
    int rowsShown;
    std::u32string hint;
    const char* intent;
  };
  const Case cases[] = {
      {{80, 24},
       23,
       U"Rows 24-25 need a terminal of 80x25 (this one is 80x24); ESC or F1 leaves MORVEL",
       "xterm's default size: one row short"},
      {{100, 20},
       19,
       U"Rows 20-25 need a terminal of 80x25 (this one is 100x20); ESC or F1 leaves MORVEL",
       "wider and shorter: the hint as long as it is"},
      {{80, 2},
       1,
       U"Rows 2-25 need a terminal of 80x25 (this one is 80x2); ESC or F1 leaves MORVEL",
       "two rows: one of the screen and the hint"},
  };
  for (const Case& c : cases) {
    host::Renderer r;
    Vterm vt(c.size.columns, c.size.rows);
    Frame f = NumberedRows();
    vt.Feed(r.Render(f, c.size));
    EXPECT_TRUE(r.TooSmall()) << c.intent;
    EXPECT_TRUE(Shows(vt, f, c.rowsShown)) << c.intent;
    // The hint, reversed in the terminal's own colours across the PC's screen's width.
    std::u32string hint = c.hint;
    // Short hints are padded to the PC's 80 columns and longer ones kept whole: the 80x2 hint has
    // 78 characters and gains two blanks, the 100x20 one has 81 and stays.
    hint.resize(std::max<size_t>(hint.size(), 80), U' ');
    EXPECT_EQ(vt.Row(c.rowsShown, int(hint.size())), hint) << c.intent;
    // Both ends are checked, so for a padded hint the second column is a blank that must be
    // reversed as well.
    for (int column : {0, int(hint.size()) - 1}) {
      VTermScreenCell cell = vt.At(c.rowsShown, column);
      EXPECT_TRUE(cell.attrs.reverse) << c.intent << ", column " << column;
      EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg))
          << c.intent << ", column " << column;
    }

    // A change of a row shown is drawn and leaves the hint as it was.
    Frame changed = f;
    // Row 0 is on show in every case, even where only one row of the frame fits.
    changed.At(0, 0) = {'#', 0x4F};
    vt.Feed(r.Render(changed, c.size));
    EXPECT_TRUE(Shows(vt, changed, c.rowsShown)) << c.intent;
    EXPECT_EQ(vt.Row(c.rowsShown, int(hint.size())), hint) << c.intent;

    Vterm big;
    big.Feed(r.Render(changed, c.size));
    big.Feed(r.Render(changed, Size80x25));
    EXPECT_TRUE(Shows(big, changed)) << c.intent << ": the whole screen back";
  }
}

// Around the guest's screen a larger terminal shows the PC's black, not its own background,
// drawn with the first frame and with the frame after a resize; nothing is written there.
TEST(RendererVterm, ALargerTerminalHasTheFrameAtTheTopLeftInThePcsBlack) {
  struct Case {
    TerminalSize size;
    bool trueColour;
    bool resized;  // drawn first in a terminal of the screen's size
    const char* intent;
  };
  const Case cases[] = {
      {{100, 30}, false, false, "wider and taller"},
      {{80, 40}, false, false, "taller only: the rows below"},
      {{120, 25}, false, false, "wider only: the columns beside"},
      {{100, 30}, true, false, "true colour: the VGA's black"},
      {{100, 30}, false, true, "grown by a resize"},
      {{100, 20}, false, false, "wider but short of rows: beside the rows shown"},
  };
  for (const Case& c : cases) {
    host::Renderer r({.trueColour = c.trueColour});
    Vterm vt(c.size.columns, c.size.rows);
    Frame f = BlueScreen();
    f.At(24, 79) = {'E', 0x1F};
    if (c.resized) vt.Feed(r.Render(f, Size80x25));  // the terminal's own background beside it
    vt.Feed(r.Render(f, c.size));
    // Asked of the renderer's own helper, since a terminal can be wide enough and still too short
    // for the whole frame.
    int rowsShown = host::RowsShown(80, 25, c.size);
    // Shows expects palette indices, which true colour doesn't send.
    if (!c.trueColour) {
      EXPECT_TRUE(Shows(vt, f, rowsShown)) << c.intent;
    }
    std::vector<VTermPos> outside;
    // The lower corner is taken on the last row shown, not on the terminal's last row: below it a
    // short terminal has the hint, which may run past column 80.
    if (c.size.columns > 80)
      outside.push_back({0, 80}), outside.push_back({rowsShown - 1, c.size.columns - 1});
    if (c.size.rows > 25)
      outside.push_back({25, 0}), outside.push_back({c.size.rows - 1, c.size.columns - 1});
    for (VTermPos at : outside) {
      VTermScreenCell cell = vt.At(at.row, at.col);
      if (c.trueColour) {
        EXPECT_TRUE(IsRgb(cell.bg, {0, 0, 0})) << c.intent << " at " << at.row << "," << at.col;
      } else {
        // Index 0 is the palette's black; a cell left in the terminal's default background isn't
        // indexed 0 and would fail.
        EXPECT_TRUE(IsIndexed(cell.bg, 0)) << c.intent << " at " << at.row << "," << at.col;
      }
      // An erased cell holds no character, whereas one filled with spaces would hold 20h.
      EXPECT_EQ(cell.chars[0], 0u) << c.intent << ": nothing is written beside the guest's screen";
    }
  }
}

// The black around the screen costs one erase, not a cell each, and only when the screen is
// drawn whole: a change sends what it sends in a terminal of the screen's size.
TEST(Renderer, TheBlackAroundTheScreenIsOneEraseWithTheWholeFrame) {
  host::Renderer fits;
  host::Renderer large;
  Frame f = BlueScreen();
  std::string whole = large.Render(f, {200, 60});
  // The larger terminal may cost five bytes more, the length of one SGR for a black background.
  // This line also gives the fitting renderer its first frame, which the comparison at the end of
  // the test relies on.
  EXPECT_LE(whole.size(), fits.Render(f, Size80x25).size() + std::string_view("\x1b[40m").size());
  // If the first and the last match are at the same place, there is no second erase.
  EXPECT_EQ(whole.find("\x1b[2J"), whole.rfind("\x1b[2J")) << "one erase";
  // Touches the first and last cells and leaves them on black, the colour of the surround, to show
  // that such a change doesn't bring the erase back.
  Frame changed = Changed(f, {{24, 79, {'x', 0x07}}, {0, 0, {' ', 0x0F}}});
  EXPECT_EQ(large.Render(changed, {200, 60}), fits.Render(changed, Size80x25));
}

TEST(RendererVterm, AGraphicsModeShowsANotice) {
  host::Renderer r;
  Vterm vt;
  Frame f;
  f.graphics = true;
  f.mode = 0x13;
  vt.Feed(r.Render(f, Size80x25));
  // The mode number is shown in hexadecimal with an h after it, so 0x13 reads 13h and not 19.
  std::u32string line = U"Graphics mode 13h is not shown in the terminal";
  EXPECT_EQ(vt.Row(0, 80), line + std::u32string(80 - line.size(), U' '));
}

#endif  // MORVEL_HAVE_VTERM

}  // namespace
