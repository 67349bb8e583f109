#include "platform/runtime/console.h"

#include <gtest/gtest.h>

#include "support/morvel_fixture.h"

namespace {

using testing_support::MorvelOnBareMachine;

TEST(Console, PositionsAreRelativeToTheWindow) {
  MorvelOnBareMachine pc;
  auto con = pc.m.console();
  con.Window(10, 5, 30, 8);
  con.GotoXY(3, 2);
  con.Write("x");
  EXPECT_EQ(pc.CharAt(6, 12), 'x');
  EXPECT_EQ(con.WhereX(), 4);
  EXPECT_EQ(con.WhereY(), 2);
  con.GotoXY(22, 1);  // outside the window: ignored
  EXPECT_EQ(con.WhereX(), 4);
  con.Window(30, 1, 10, 5);  // crossed corners: ignored
  EXPECT_EQ(con.WindowLeft(), 10);
}

TEST(Console, ControlCharactersAndScrollingInsideTheWindow) {
  MorvelOnBareMachine pc;
  auto con = pc.m.console();
  con.Write(std::string(80, '#'));  // row 1 outside the window stays
  con.Window(1, 2, 10, 4);
  con.SetTextAttr(0x1F);
  con.ClrScr();
  con.Write("one\r\ntwo\nX\r\nthree\r\nfour");
  // "one" and "two" scrolled out; LF alone went down keeping the column.
  EXPECT_EQ(pc.RowText(2, 1, 5), "   X ");
  EXPECT_EQ(pc.RowText(3, 1, 6), "three ");
  EXPECT_EQ(pc.RowText(4, 1, 5), "four ");
  EXPECT_EQ(pc.RowText(1, 1, 3), "###") << "the row above the window is untouched";
  EXPECT_EQ(pc.AttrAt(4, 9), 0x1F) << "scrolled-in rows take the text attribute";
  con.Write("\b\bZ");
  EXPECT_EQ(pc.RowText(4, 1, 5), "foZr ");
}

TEST(Console, WrapsAtTheWindowEdge) {
  MorvelOnBareMachine pc;
  auto con = pc.m.console();
  con.Window(5, 1, 8, 3);
  con.Write("abcdefg");
  EXPECT_EQ(pc.RowText(1, 5, 4), "abcd");
  EXPECT_EQ(pc.RowText(2, 5, 3), "efg");
  EXPECT_EQ(pc.CharAt(1, 9), ' ');
  EXPECT_EQ(pc.CharAt(3, 5), ' ');
}

TEST(Console, ClearToEndOfLine) {
  MorvelOnBareMachine pc;
  auto con = pc.m.console();
  con.Write(std::string(80, 'a'));
  con.Window(1, 1, 40, 25);
  con.GotoXY(30, 1);
  con.ClrEol();
  EXPECT_EQ(pc.RowText(1, 28, 14), "aa           a");
}

TEST(Console, ColoursMakeTheAttribute) {
  MorvelOnBareMachine pc;
  auto con = pc.m.console();
  con.TextColor(14);
  con.TextBackground(9);  // a background is taken modulo 8
  EXPECT_EQ(con.TextAttr(), 0x1E);
  con.TextColor(128 + 4);
  EXPECT_EQ(con.TextAttr(), 0x94) << "blink";
}

TEST(Console, ExtendedKeysComeAsZeroThenTheScanCode) {
  MorvelOnBareMachine pc;
  auto con = pc.m.console();
  pc.Press(0x3B);  // F1
  EXPECT_TRUE(con.KeyPressed());
  EXPECT_EQ(con.ReadKey(), 0);
  EXPECT_TRUE(con.KeyPressed());
  EXPECT_EQ(con.ReadKey(), 0x3B);
}

TEST(Console, ReadLineWithItsOwnEditing) {
  MorvelOnBareMachine pc;
  auto con = pc.m.console();
  pc.Type("abx\bc\r");
  EXPECT_EQ(con.ReadLn(), "abc");
  EXPECT_EQ(pc.RowText(1, 1, 4), "abc ");
  EXPECT_EQ(con.WhereY(), 2);
}

TEST(Console, ReadLineShowsOneStarPerMaskedCharacter) {
  MorvelOnBareMachine pc;
  auto con = pc.m.console();
  con.GotoXY(5, 1);
  pc.Type("abc\bd\r");
  rt::Console::LineRead line = con.ReadLine(10, rt::Console::Echo::Masked);
  EXPECT_EQ(line.text, "abd");
  EXPECT_EQ(pc.RowText(1, 5, 4), "*** ") << "a star for each character, backspace takes one back";
  EXPECT_EQ(con.WhereY(), 2);
}

TEST(Console, ReadLineNeverWritesPastTheWindowsRightEdge) {
  struct {
    const char* intent;
    rt::Console::Echo echo;
    const char* shown;
  } cases[] = {
      {"characters shown", rt::Console::Echo::Shown, "abcd"},
      {"characters masked", rt::Console::Echo::Masked, "****"},
  };
  for (const auto& c : cases) {
    MorvelOnBareMachine pc;
    auto con = pc.m.console();
    con.Window(10, 5, 20, 6);  // one row of it below the line, to show that nothing wraps there
    con.GotoXY(7, 1);
    pc.Type("abcdefgh\r");
    rt::Console::LineRead line = con.ReadLine(80, c.echo);
    EXPECT_EQ(line.text, "abcd") << c.intent << ": a fifth character would stand in the edge column 20";
    EXPECT_EQ(pc.RowText(5, 16, 5), std::string(c.shown) + " ") << c.intent;
    EXPECT_EQ(pc.RowText(6, 10, 11), std::string(11, ' ')) << c.intent;
  }
}

TEST(Console, OutputWaitsForRetracesWhenAsked) {
  machine::Config cga;
  cga.adapter = machine::Adapter::Cga;
  MorvelOnBareMachine pc(cga);
  auto con = pc.m.console();
  uint64_t reads = pc.mach.StatusReads();
  con.Write("a");
  EXPECT_EQ(pc.mach.StatusReads(), reads);
  con.SetRetraceWait(true);
  con.Write("b");
  EXPECT_GT(pc.mach.StatusReads(), reads);
  EXPECT_EQ(pc.RowText(1, 1, 2), "ab");
}

}  // namespace
