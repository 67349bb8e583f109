#include "platform/shell/command_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using shell::Arguments;

TEST(CommandText, ArgumentsSplitAtDosDelimitersAndSwitches) {
  struct Case {
    const char* text;
    std::vector<std::string> words, switches;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"  a.txt   b.txt ", {"a.txt", "b.txt"}, {}},
      {"a,b;c=d\te", {"a", "b", "c", "d", "e"}, {}},
      {"/w", {}, {"/w"}},
      {"sub/w/p", {"sub"}, {"/w", "/p"}},
      {"\\sub\\*.* /w", {"\\sub\\*.*"}, {"/w"}},
  };
  for (const Case& c : cases) {
    Arguments a = shell::SplitArguments(c.text);
    EXPECT_EQ(a.words, c.words) << c.text;
    EXPECT_EQ(a.switches, c.switches) << c.text;
  }
}

dos::search::FoundEntry Entry(const char* name, uint8_t attributes, uint32_t size, int hour, int minute) {
  dos::search::FoundEntry e{};
  std::strncpy(e.name, name, sizeof e.name - 1);
  e.attributes = attributes;
  e.size = size;
  e.time = uint16_t(hour << 11 | minute << 5);
  e.date = uint16_t(14 << 9 | 3 << 5 | 15);  // 03-15-94
  return e;
}

TEST(CommandText, ListingLinesAsMsDos5LaysThemOut) {
  struct Case {
    dos::search::FoundEntry entry;
    const char* line;
  };
  const Case cases[] = {
      {Entry("COMMAND.COM", 0x20, 47845, 5, 0), "COMMAND  COM     47845 03-15-94   5:00a"},
      {Entry("A.TXT", 0x20, 0, 0, 7), "A        TXT         0 03-15-94  12:07a"},
      {Entry("README", 0x20, 4294967295u, 12, 0), "README      4294967295 03-15-94  12:00p"},
      {Entry("SUB", 0x10, 0, 23, 59), "SUB          <DIR>     03-15-94  11:59p"},
      {Entry(".", 0x10, 0, 13, 30), ".            <DIR>     03-15-94   1:30p"},
      {Entry("..", 0x10, 0, 13, 30), "..           <DIR>     03-15-94   1:30p"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::ListingLine(c.entry), c.line);
  EXPECT_EQ(shell::CountLine(3, 1244), "        3 file(s)       1244 bytes");
  EXPECT_EQ(shell::FreeLine(1047040), "                     1047040 bytes free");
}

TEST(CommandText, ATemplateMakesANewName) {
  struct Case {
    const char* pattern;  // as the user gives it
    const char* name;
    const char* made;
  };
  const Case cases[] = {
      {"*.BAK", "A.TXT", "A.BAK"},    {"*.*", "README", "README"},
      {"X*.*", "ABC.TXT", "XBC.TXT"}, {"???.OLD", "LONGNAME.TXT", "LON.OLD"},
      {"NEW", "A.TXT", "NEW"},        {"*.", "A.TXT", "A"},
      {"?????????", "AB", "AB"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> pattern = dos::search::Template(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(shell::ApplyTemplate(*pattern, c.name), c.made) << c.pattern << " on " << c.name;
  }
}

}  // namespace
