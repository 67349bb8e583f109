// The model of the shell's screen: what its repaint draws on a blank terminal of the same size
// is the screen the shell left, cell for cell (text, colours, attributes), with the cursor
// where the shell had it and shown or hidden as it had it.
#include "host/shell/shell_screen.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <string>
#include <vector>

namespace host {
namespace {

// A terminal fed bytes, read back cell by cell.
struct Terminal {
  explicit Terminal(TerminalSize size) : vt(vterm_new(size.rows, size.columns), vterm_free), size(size) {
    vterm_set_utf8(vt.get(), 1);
    screen = vterm_obtain_screen(vt.get());
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
  }
  void Feed(const std::string& bytes) { vterm_input_write(vt.get(), bytes.data(), bytes.size()); }
  VTermScreenCell Cell(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt.get()), &pos);
    return pos;
  }
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt;
  VTermScreen* screen;
  TerminalSize size;
};

bool SameColour(VTermColor a, VTermColor b, const Terminal& ta, const Terminal& tb) {
  bool defaultA = VTERM_COLOR_IS_DEFAULT_FG(&a) || VTERM_COLOR_IS_DEFAULT_BG(&a);
  bool defaultB = VTERM_COLOR_IS_DEFAULT_FG(&b) || VTERM_COLOR_IS_DEFAULT_BG(&b);
  if (defaultA || defaultB) return defaultA == defaultB;
  vterm_state_convert_color_to_rgb(vterm_obtain_state(ta.vt.get()), &a);
  vterm_state_convert_color_to_rgb(vterm_obtain_state(tb.vt.get()), &b);
  return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

TEST(ShellScreen, ARepaintDrawsTheScreenTheShellLeft) {
  struct Case {
    const char* intent;
    std::string output;  // what the shell wrote
    bool cursorShown;
  };
  const Case cases[] = {
      {"plain text and a prompt", "hello\r\nSH$ ", true},
      {"a full-screen program on the alternate screen, cursor hidden",
       "before\r\n\x1b[?1049h\x1b[H\x1b[2Jline 1\r\nline 2\x1b[5;10Hhere\x1b[?25l", false},
      {"the 16 colours, 256 and true colour, fore and back",
       "\x1b[31mred\x1b[42mgreen\x1b[0m \x1b[94;103mbright\x1b[0m \x1b[38;5;208morange\x1b[48;5;19mblue"
       "\x1b[0m \x1b[38;2;1;2;3;48;2;250;240;230mrgb\x1b[0m",
       true},
      {"bold, italic, underline, blink, reverse, strike",
       "\x1b[1mb\x1b[0;3mi\x1b[0;4mu\x1b[0;5mk\x1b[0;7mr\x1b[0;9ms\x1b[0;21md\x1b[0m", true},
      {"wide and combining characters", "\xe6\xbc\xa2\xe5\xad\x97 e\xcc\x81 \xe2\x82\xac", true},
      {"a pen left set at the end", "text\x1b[1;35m", true},
  };
  const TerminalSize size{40, 8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ShellScreen model(size);
    model.Feed(c.output);
    Terminal shell(size);  // the screen as the shell left it
    shell.Feed(c.output);
    Terminal repainted(size);
    repainted.Feed("\x1b[?1049h\x1b[41mjunk everywhere\x1b[3;3Hmore junk");  // what the pop-up left
    repainted.Feed(model.Repaint());
    for (int row = 0; row < size.rows; ++row) {
      for (int col = 0; col < size.columns; ++col) {
        VTermScreenCell want = shell.Cell(row, col), got = repainted.Cell(row, col);
        SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(col));
        // An empty cell and a blank look the same.
        if (want.chars[0] == 0) want.chars[0] = ' ';
        if (got.chars[0] == 0) got.chars[0] = ' ';
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL; ++i) {
          ASSERT_EQ(want.chars[i], got.chars[i]);
          if (want.chars[i] == 0) break;
        }
        ASSERT_EQ(want.width, got.width);
        ASSERT_EQ(want.attrs.bold, got.attrs.bold);
        ASSERT_EQ(want.attrs.italic, got.attrs.italic);
        ASSERT_EQ(want.attrs.underline, got.attrs.underline);
        ASSERT_EQ(want.attrs.blink, got.attrs.blink);
        ASSERT_EQ(want.attrs.reverse, got.attrs.reverse);
        ASSERT_EQ(want.attrs.strike, got.attrs.strike);
        ASSERT_TRUE(SameColour(want.fg, got.fg, shell, repainted));
        ASSERT_TRUE(SameColour(want.bg, got.bg, shell, repainted));
      }
    }
    EXPECT_EQ(shell.Cursor().row, repainted.Cursor().row);
    EXPECT_EQ(shell.Cursor().col, repainted.Cursor().col);
    EXPECT_EQ(model.CursorVisible(), c.cursorShown);
    // What the shell writes next comes out in its own pen.
    shell.Feed("X");
    repainted.Feed("X");
    VTermPos at = shell.Cursor();
    VTermScreenCell want = shell.Cell(at.row, at.col - 1), got = repainted.Cell(at.row, at.col - 1);
    EXPECT_EQ(want.attrs.bold, got.attrs.bold);
    EXPECT_TRUE(SameColour(want.fg, got.fg, shell, repainted));
  }
}

// What libvterm cannot hold of a style is dropped, never read as other attributes; faint,
// curly underline, overline and conceal come back.
TEST(ShellScreen, ARepaintKeepsTheStylesItCanHoldAndDropsTheRest) {
  struct StyleCase {
    std::string output;  // on the alternate screen's first row
    std::string repainted;
    const char* intent;
  };
  const std::vector<StyleCase> cases = {
      {"\x1b[58;2;1;7;9mx", "\x1b[0mx", "an underline colour is not bold, reverse and strike"},
      {"\x1b[4;58;2;255;0;0mx", "\x1b[0;4mx", "nor does its 0 reset the underline before it"},
      {"\x1b[58;5;196;3mx", "\x1b[0;3mx", "an indexed one, and what follows it stays"},
      {"\x1b[58:2::1:7:9;1mx", "\x1b[0;1mx", "one in the colon form"},
      {"\x1b[2mx", "\x1b[0;2mx", "faint"},
      {"\x1b[1;2mx\x1b[22my", "\x1b[0;1;2mx\x1b[0my", "faint and bold, both ended by 22"},
      {"\x1b[4:3mx\x1b[4:0my", "\x1b[0;4:3mx\x1b[0my", "a curly underline"},
      {"\x1b[53mx\x1b[55my", "\x1b[0;53mx\x1b[0my", "overline"},
      {"\x1b[8mx\x1b[28my", "\x1b[0;8mx\x1b[0my", "conceal"},
      {"\x1b[2;53mx\x1b[my", "\x1b[0;2;53mx\x1b[0my", "a reset ends them"},
      {"\x1b[12mx", "\x1b[0mx", "a font choice goes nowhere"},
      {"\x1b[2m\x1b"
       "7\x1b[0m\x1b"
       "8x",
       "\x1b[0;2mx", "faint saved and restored with the cursor"},
  };
  for (const StyleCase& c : cases) {
    ShellScreen model({20, 4});
    model.Feed("\x1b[?1049h\x1b[H" + c.output);
    std::string repaint = model.Repaint();
    EXPECT_NE(repaint.find("\x1b[1H" + c.repainted), std::string::npos) << c.intent << ": " << repaint;
  }
  ShellScreen model({20, 4});
  model.Feed("\x1b[?1049h\x1b[4:3;2;53m");
  EXPECT_NE(model.Repaint().find("\x1b[0;2;4:3;53m\x1b[1;1H"), std::string::npos) << "the pen left set";
}

// The repaint draws over the whole screen and then gives the shell its margins and origin mode
// back, the cursor where the shell had it (counted from the top margin in origin mode).
TEST(ShellScreen, ARepaintPutsBackTheShellsMarginsAndOriginMode) {
  ShellScreen model({20, 24});
  model.Feed("\x1b[?1049h\x1b[5;20r\x1b[?6h\x1b[6;3Hx");  // row 10 of the screen
  std::string repaint = model.Repaint({5, 20, true});
  EXPECT_NE(repaint.find("\x1b[10H\x1b[0m  x"), std::string::npos) << repaint;
  EXPECT_NE(repaint.find("m\x1b[5;20r\x1b[?6h\x1b[6;4H"), std::string::npos) << repaint;
  EXPECT_NE(model.Repaint({5, 0, false}).find("m\x1b[5r\x1b[10;4H"), std::string::npos) << "margins alone";
}

TEST(ShellScreen, KnowsWhichScreenTheShellIsOn) {
  ShellScreen model({80, 24});
  EXPECT_FALSE(model.OnAlternate());
  model.Feed("\x1b[?1049h");
  EXPECT_TRUE(model.OnAlternate());
  model.Feed("\x1b[?1049l");
  EXPECT_FALSE(model.OnAlternate());
}

}  // namespace
}  // namespace host
