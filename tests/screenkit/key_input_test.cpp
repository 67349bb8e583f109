#include "screenkit/key_input.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/bios/scan_codes.h"
#include "screenkit/colours.h"
#include "support/morvel_fixture.h"

namespace {

using testing_support::MorvelOnBareMachine;

namespace scan = bios::keyboard::scan;
constexpr uint8_t F2 = scan::F2, Up = scan::Up, F10 = scan::F10, Tab = scan::Tab, Ctrl = scan::Ctrl,
                  J = scan::J, Z = scan::Z;
constexpr uint8_t Break = 0x80;

void PressWithCtrl(MorvelOnBareMachine& pc, uint8_t scan) {
  pc.mach.QueueScanCode(Ctrl);
  pc.Press(scan);
  pc.mach.QueueScanCode(Ctrl | Break);
}

TEST(ReadKeyStroke, ExtendedAndPlainKeys) {
  MorvelOnBareMachine pc;
  pc.Press(F2);
  pc.Type("a");
  morvel::ReadKeyStroke(pc.m);
  EXPECT_EQ(pc.m.input().LastKey, char(0x3C));
  EXPECT_TRUE(pc.m.input().ExtendedKey);
  morvel::ReadKeyStroke(pc.m);
  EXPECT_EQ(pc.m.input().LastKey, 'a');
  EXPECT_FALSE(pc.m.input().ExtendedKey);
}

struct LineCase {
  const char* intent;
  std::function<void(MorvelOnBareMachine&)> keys;
  std::string text;
  char lastKey;
  std::string screen;  // row 1 from column 5 on
};

TEST(LineInput, EditsOneLine) {
  const LineCase cases[] = {
      {"backspace at the start column does nothing", [](auto& pc) { pc.Type("\bab\r"); }, "ab", 13, "ab  "},
      {"ESC returns what was typed so far", [](auto& pc) { pc.Type("xy\x1b"); }, "xy", 27, "xy  "},
      {"arrow and function keys insert nothing",
       [](auto& pc) {
         pc.Type("q");
         pc.PressExtended(Up);
         pc.Press(F10);
         pc.Type("w\r");
       },
       "qw", 13, "qw  "},
      {"ENTER on an empty line", [](auto& pc) { pc.Type("\r"); }, "", 13, "    "},
      {"backspace takes the last character back from text and screen",
       [](auto& pc) { pc.Type("abc\b\bd\r"); }, "ad", 13, "ad  "},
      {"control characters are taken by no answer: a line feed (CTRL-J) or an end-of-file "
       "marker (CTRL-Z) would break the event file's lines",
       [](auto& pc) {
         pc.Type("a");
         PressWithCtrl(pc, J);
         PressWithCtrl(pc, Z);
         pc.Press(Tab);
         pc.Type("b\r");
       },
       "ab", 13, "ab  "},
  };
  for (const auto& c : cases) {
    MorvelOnBareMachine pc;
    auto con = pc.m.console();
    con.ClrScr();
    con.GotoXY(5, 1);
    c.keys(pc);
    morvel::LineInput(pc.m);
    EXPECT_EQ(pc.m.input().InputText.str(), c.text) << c.intent;
    EXPECT_EQ(pc.m.input().LastKey, c.lastKey) << c.intent;
    EXPECT_FALSE(pc.m.input().ExtendedKey) << c.intent;
    EXPECT_EQ(pc.RowText(1, 5, 4), c.screen) << c.intent;
  }
}

TEST(LineInput, TheFieldEndsBeforeTheWindowsRightEdge) {
  struct {
    const char* intent;
    int x1, y1, x2, y2;  // the window
    int column;          // where the answer starts, in the window
    std::string typed;
    std::string text;
    int row;  // the screen row of the answer, read from screen column first
    int first;
    std::string shown;  // to the window's right edge
  } cases[] = {
      {"the whole screen: nothing in column 80", 1, 1, 80, 25, 77, "abcdef\r", "abc", 1, 77, "abc "},
      {"a dialog's window: nothing in its right edge column", 10, 5, 20, 7, 7, "abcdefgh\r", "abcd", 5, 16,
       "abcd "},
      {"a field that starts at the edge takes nothing", 10, 5, 20, 7, 11, "ab\r", "", 5, 20, " "},
  };
  for (const auto& c : cases) {
    MorvelOnBareMachine pc;
    auto con = pc.m.console();
    con.Window(c.x1, c.y1, c.x2, c.y2);
    con.GotoXY(c.column, 1);
    pc.Type(c.typed);
    morvel::LineInput(pc.m);
    EXPECT_EQ(pc.m.input().InputText.str(), c.text) << c.intent;
    EXPECT_EQ(pc.RowText(c.row, c.first, int(c.shown.size())), c.shown) << c.intent;
    EXPECT_EQ(pc.RowText(c.row + 1, c.x1, c.x2 - c.x1 + 1), std::string(size_t(c.x2 - c.x1 + 1), ' '))
        << c.intent << ": nothing wrapped to the next row";
  }
}

TEST(LineInput, ALongerAnswerScrollsInItsField) {
  MorvelOnBareMachine pc;
  auto con = pc.m.console();
  con.Window(10, 5, 20, 7);
  con.GotoXY(7, 1);  // a field of four columns, 16 to 19
  pc.Type("abcdefghij\b\r");
  morvel::LineInput(pc.m, 8);
  EXPECT_EQ(pc.m.input().InputText.str(), "abcdefg") << "eight characters taken, the last taken back";
  EXPECT_EQ(pc.RowText(5, 16, 5), "defg ") << "the answer's end, the edge column blank";
  EXPECT_EQ(con.WhereX(), 11) << "the cursor behind it, on the edge column";

  MorvelOnBareMachine back;
  auto con2 = back.m.console();
  con2.Window(10, 5, 20, 7);
  con2.GotoXY(7, 1);
  back.Type("abcdef\b\b\b\r");
  morvel::LineInput(back.m, 8);
  EXPECT_EQ(back.m.input().InputText.str(), "abc");
  EXPECT_EQ(back.RowText(5, 16, 5), "abc  ") << "back within the field, it shows from its start again";
}

TEST(Colours, MonochromeAndBackToDefaults) {
  MorvelOnBareMachine pc;
  morvel::MonoColours(pc.m);
  EXPECT_EQ(pc.m.colours().ListTextColour, 15);
  EXPECT_EQ(pc.m.colours().ScreenBackground, 0);
  EXPECT_EQ(pc.m.colours().LegendBackground, 7);
  morvel::SetDefaultColours(pc.m);
  EXPECT_EQ(pc.m.colours().ListTextColour, 11);
  EXPECT_EQ(pc.m.colours().ScreenBackground, 0);
  EXPECT_EQ(pc.m.colours().CalendarBackground, 1);
  EXPECT_EQ(pc.m.colours().TomorrowColour, 10);
}

}  // namespace
