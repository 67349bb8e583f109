// What the PC's screen leaves behind on the terminal when the machine stops.
#include "host/headless/screen_print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// An 80 x 25 screen holding rows of text from the top (CP437 bytes), the rest blank.
Frame Screen(const std::vector<std::string>& rows, uint8_t attr = 0x07) {
  Frame f(80, 25, Cell{' ', attr});
  for (size_t row = 0; row < rows.size(); ++row) {
    for (size_t column = 0; column < rows[row].size(); ++column) {
      // The row and column must lie within 25 x 80, as nothing here clips longer text. Only the
      // character is replaced, so text cells keep attr like the blanks around them. The cast keeps
      // bytes such as C9h at 201 where char is signed.
      f.At(int(row), int(column)).ch = uint8_t(rows[row][column]);
    }
  }
  return f;
}

TEST(ScreenLeftBehind, TheRowsDownToTheLastWrittenOneInUtf8) {
  Frame coloured = Screen({"", "  Saved.  "}, 0x1F);
  // The count constructor is needed because a literal would end at its first NUL.
  Frame nuls = Screen({std::string(80, '\0'), "text"});
  Frame graphics;
  graphics.graphics = true;
  Frame bottom = Screen({});
  // Rows and columns count from 0, so this is the bottom right corner. The 24 rows above become
  // bare newlines, while the 79 blanks before the x stay, since only trailing blanks are cut.
  bottom.At(24, 79).ch = 'x';
  struct {
    const char* intent;
    Frame screen;
    std::string left;
  } cases[] = {
      {"a blank screen, as a visit that put back the screen it found leaves it", Screen({}), ""},
      {"blank rows in colour are blank too", Screen({"", "", ""}, 0x1F), ""},
      {"text rows with a blank row between, trailing blanks cut",
       Screen({"Converting.....   ", "", "Done  "}), "Converting.....\n\nDone\n"},
      {"rows above the text stay, as on the PC's screen", coloured, "\n  Saved.\n"},
      {"a NUL shows as a blank", nuls, "\ntext\n"},
      {"code page 437 becomes UTF-8", Screen({"\xC9\xCD\xBB \x10 caf\x82"}), "╔═╗ ► café\n"},
      {"the last cell of the last row", bottom, std::string(24, '\n') + std::string(79, ' ') + "x\n"},
      {"a graphics mode leaves nothing that text can show", graphics, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScreenLeftBehind(c.screen), c.left) << c.intent;
  }
}

}  // namespace
}  // namespace host
