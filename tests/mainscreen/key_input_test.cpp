#include "mainscreen/key_input.h"

#include <gtest/gtest.h>

#include <functional>

#include "mainscreen/colours.h"
#include "platform/bios/scan_codes.h"
#include "support/morvel_fixture.h"

namespace {

using testing_support::MorvelOnBareMachine;

namespace scan = bios::keyboard::scan;
constexpr uint8_t F2 = scan::F2, Up = scan::Up, F10 = scan::F10;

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
      {"backspace at the start column does nothing",
       [](auto& pc) { pc.Type("\bab\r"); }, "ab", 13, "ab  "},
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

TEST(LineInput, StopsTakingCharactersAtColumn80) {
  MorvelOnBareMachine pc;
  auto con = pc.m.console();
  con.GotoXY(77, 3);
  pc.Type("abcdef\r");
  morvel::LineInput(pc.m);
  EXPECT_EQ(pc.m.input().InputText.str(), "abc");
  EXPECT_EQ(pc.RowText(3, 77, 3), "abc");
  EXPECT_EQ(pc.CharAt(4, 1), ' ') << "nothing wrapped to the next row";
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
