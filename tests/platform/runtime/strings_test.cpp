#include "platform/runtime/strings.h"

#include <gtest/gtest.h>

namespace {

TEST(Strings, PositionsCountFromOne) {
  struct {
    const char* s;
    int pos, count;
    const char* expected;
  } copies[] = {
      {"12/25/1993", 1, 2, "12"}, {"12/25/1993", 7, 4, "1993"}, {"12/25/1993", 7, 10, "1993"},
      {"abc", 4, 1, ""},          {"abc", 0, 2, "ab"},          {"abc", 2, 0, ""},
  };
  for (const auto& c : copies) EXPECT_EQ(rt::Copy(c.s, c.pos, c.count), c.expected) << c.s << " " << c.pos;
  EXPECT_EQ(rt::Pos("25", "12/25/1993"), 4);
  EXPECT_EQ(rt::Pos("x", "abc"), 0);
  EXPECT_EQ(rt::Pos("", "abc"), 0);
}

TEST(Strings, InsertAndDelete) {
  std::string s = "abcdef";
  rt::Delete(s, 2, 2);
  EXPECT_EQ(s, "adef");
  rt::Delete(s, 9, 1);
  EXPECT_EQ(s, "adef") << "outside the text nothing happens";
  rt::Insert("XY", s, 2, 5);
  EXPECT_EQ(s, "aXYde") << "cut to capacity after the insertion";
  rt::Insert("!", s, 99);
  EXPECT_EQ(s, "aXYde!");
}

TEST(Strings, WholeNumbers) {
  struct {
    const char* text;
    long value;
  } cases[] = {{"14", 14}, {"  -2", -2}, {"+7", 7}, {"14 ", 0},
               {"1a", 0},  {"", 0},      {"-", 0},  {"99999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(rt::ToNumber(c.text), c.value) << "'" << c.text << "'";
}

TEST(Strings, FixedCapacityCutsOnAssignment) {
  rt::Str<10> date{};
  date = "12/25/1993 and more";
  EXPECT_EQ(date.str(), "12/25/1993");
  EXPECT_EQ(date.At(3), '/');
  EXPECT_EQ(date.At(11), '\0');
  date.SetAt(3, '-');
  EXPECT_EQ(date.str(), "12-25/1993");
  rt::Str<4> short_{};
  short_ = date;
  EXPECT_EQ(short_.str(), "12-2");
  short_.Append("xyz");
  EXPECT_EQ(short_.str(), "12-2");
}

}  // namespace
