#include "screenkit/dialog_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/morvel_fixture.h"
#include "support/morvel_run.h"
#include "video/screen.h"

namespace {

using testing_support::EventFile;
using testing_support::MorvelOnBareMachine;
using testing_support::MorvelRun;

TEST(DialogWindow, SetsTheConsoleToTheDialogsColours) {
  struct {
    const char* intent;
    uint8_t background, text;
    std::optional<uint8_t> frame;
    uint8_t frameAttr, consoleAttr;
  } cases[] = {
      {"the frame in the text colour", 2, 15, std::nullopt, 0x2F, 0x2F},
      {"a frame of its own colour; what the dialog writes is in its text colour", 4, 7, 15, 0x4F, 0x47},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelOnBareMachine pc;
    morvel::DetectVideo(pc.m);
    auto con = pc.m.console();
    con.SetTextAttr(0x5A);  // whatever the screen before it left
    morvel::DialogWindow(pc.m, 8, 8, 40, 12, morvel::DoubleFrame, c.background, c.text, c.frame);
    EXPECT_EQ(pc.CharAt(8, 8), 0xC9);
    EXPECT_EQ(pc.AttrAt(8, 8), c.frameAttr);
    EXPECT_EQ(pc.AttrAt(10, 20), c.frameAttr) << "the inside is filled as FramedWindow fills it";
    EXPECT_EQ(con.TextAttr(), c.consoleAttr);
    EXPECT_EQ(con.WindowLeft(), 8);
    EXPECT_EQ(con.WindowBottom(), 12);
  }
}

// The dialogs whose colours no test of their own command looks at, in the default colours: the
// frame's top-left corner and the first text written inside.
TEST(DialogWindow, DialogsOpenInTheirColours) {
  struct {
    const char* intent;
    std::string keys;
    int frameRow, frameColumn;
    uint8_t corner;
    int row, column;
    std::string text;
    uint8_t attr;
  } cases[] = {
      {"F6: blue on cyan", "F6", 4, 34, 0xC9, 5, 36, "Event Flush...& MORE", 0x31},
      {"F6 option 2: blue on cyan, a single frame", "F6 \"2\"", 7, 6, 0xDA, 8, 7, "Press \"a\" to ARCHIVE",
       0x31},
      {"F6 option 3: blue on light grey", "F6 \"3\"", 7, 7, 0xC9, 8, 9, "Enter the date....(mm/dd/yyyy) ",
       0x71},
      {"the flush notice: black on light grey", "F6 \"1\" \"3/15/93\" ENTER", 8, 8, 0xC9, 9, 10,
       "MORVEL is about to flush events prior to 03/15/1993", 0x70},
      {"F8: white on blue", "F8", 8, 8, 0xC9, 9, 10, "[1] Print entire event list", 0x1F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelRun run;
    run.WriteFile("COMEVENT", EventFile("14 ", {{"03/16/1993", "Tue dentist"}}));
    run.Run("", c.keys + " SNAP");  // the script runs out at the dialog's question
    ASSERT_FALSE(run.snaps.empty());
    const auto& s = run.snaps[0];
    EXPECT_EQ(s.Char(c.frameRow, c.frameColumn), c.corner) << s.Text();
    EXPECT_EQ(s.Attr(c.frameRow, c.frameColumn), c.attr);
    EXPECT_EQ(s.Row(c.row).substr(size_t(c.column - 1), c.text.size()), c.text);
    EXPECT_EQ(s.Attr(c.row, c.column), c.attr);
  }
}

}  // namespace
