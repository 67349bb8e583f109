#include "host/shell_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

struct Case {
  std::string output;
  std::string toTerminal;
  std::string replies;
  const char* intent;
};

TEST(ShellOutputFilter, WhatReachesTheTerminal) {
  const std::vector<Case> cases = {
      {"hello\r\n", "hello\r\n", "", "text passes"},
      {"\x1b[1;31mred\x1b[0m\x1b[2J\x1b[H", "\x1b[1;31mred\x1b[0m\x1b[2J\x1b[H", "", "colours and cursor moves pass"},
      {"a\x1b[>1ub", "ab", "", "the shell's kitty push is the host's to keep"},
      {"\x1b[<u\x1b[<2u\x1b[=5;2u", "", "", "pops and sets too"},
      {"\x1b[?u", "", "\x1b[?0u", "a query is answered in the terminal's place"},
      {"\x1b[>5u\x1b[?u", "", "\x1b[?5u", "with the flags the shell pushed"},
      {"\x1b[?2004h\x1b[?1004h", "", "", "bracketed paste and focus reports stay the host's"},
      {"\x1b[?1;2004h", "\x1b[?1h", "", "the other modes of a list are kept"},
      {"\x1b[?2004;25;1004l", "\x1b[?25l", "", "wherever they stand in it"},
      {"\x1b[?1h\x1b=", "\x1b[?1h\x1b=", "", "the cursor keys' and keypad modes pass"},
      {"\x1b[?1049h\x1b[?1049l", "\x1b[?1049h\x1b[?1049l", "", "the alternate screen passes"},
      {"\x1b]0;title\x07\x1b]8;;http://x\x1b\\", "\x1b]0;title\x07\x1b]8;;http://x\x1b\\", "", "OSC strings pass"},
      {"\x1bPq#0;2;0;0;0\x1b\\", "\x1bPq#0;2;0;0;0\x1b\\", "", "a DCS string passes"},
      {"\x1b(B\x1b)0\x1b#8", "\x1b(B\x1b)0\x1b#8", "", "character sets and the alignment test"},
      {"\x1b[?2004\x01h", "\x1b[?2004\x01h", "", "a sequence broken by a control byte passes as it is"},
      {"\x1b[u\x1b[s", "\x1b[u\x1b[s", "", "CSI u with no marker is the cursor's restore"},
      {"\x1b[>4;2m", "\x1b[>4;2m", "", "xterm's modifyOtherKeys is the shell's"},
      {std::string("a\0b\xff", 4), std::string("a\0b\xff", 4), "", "any byte passes"},
  };
  for (const Case& c : cases) {
    ShellOutputFilter filter;
    ShellOutputFilter::Result result;
    filter.Filter(c.output, result);
    EXPECT_EQ(result.toTerminal, c.toTerminal) << c.intent;
    EXPECT_EQ(result.replies, c.replies) << c.intent;
    EXPECT_FALSE(result.terminalReset) << c.intent;
  }
}

TEST(ShellOutputFilter, TracksTheModes) {
  ShellOutputFilter filter;
  ShellOutputFilter::Result result;
  filter.Filter("\x1b[?1;2004;1004h\x1b=", result);
  EXPECT_TRUE(filter.KeyModes().cursorKeysApplication);
  EXPECT_TRUE(filter.KeyModes().keypadApplication);
  EXPECT_TRUE(filter.BracketedPaste());
  EXPECT_TRUE(filter.FocusReports());
  filter.Filter("\x1b[?2004s\x1b[?2004l", result);
  EXPECT_FALSE(filter.BracketedPaste());
  filter.Filter("\x1b[?2004r", result);
  EXPECT_TRUE(filter.BracketedPaste()) << "restored as the shell saved it";
  filter.Filter("\x1b[?1l\x1b>", result);
  EXPECT_EQ(filter.KeyModes(), ShellKeyModes{});
  filter.Filter("\x1b[?66h", result);
  EXPECT_TRUE(filter.KeyModes().keypadApplication) << "DECNKM sets the keypad mode too";
  filter.Filter("\x1b[!p", result);
  EXPECT_EQ(filter.KeyModes(), ShellKeyModes{}) << "a soft reset";
  EXPECT_EQ(result.toTerminal, "\x1b[?1h\x1b=\x1b[?1l\x1b>\x1b[?66h\x1b[!p");
}

TEST(ShellOutputFilter, KittyFlagsStack) {
  struct StackCase {
    std::string output;
    uint32_t flags;
    const char* intent;
  };
  const std::vector<StackCase> cases = {
      {"", 0, "no flags at first"},
      {"\x1b[>1u", 1, "a push"},
      {"\x1b[>u", 0, "a push without flags pushes none"},
      {"\x1b[>1u\x1b[>11u", 11, "the top of the stack"},
      {"\x1b[>1u\x1b[>11u\x1b[<u", 1, "a pop"},
      {"\x1b[>1u\x1b[>11u\x1b[<2u", 0, "pop 2"},
      {"\x1b[>1u\x1b[<5u", 0, "a pop past the bottom resets"},
      {"\x1b[>1u\x1b[=6;2u", 7, "set the bits"},
      {"\x1b[>15u\x1b[=6;3u", 9, "reset the bits"},
      {"\x1b[>15u\x1b[=2u", 2, "set all: the mode defaults to 1"},
      {"\x1b[=3u", 3, "set with nothing pushed"},
      {"\x1b[>1023u", 31, "only the flags the host reports are kept"},
      {"\x1b[>1u\x1b[>2u\x1b[>3u\x1b[>4u\x1b[>5u\x1b[>6u\x1b[>7u\x1b[>8u\x1b[>9u\x1b[<8u", 0,
       "nine pushes onto eight places: the oldest was evicted, so eight pops empty it"},
      {"\x1b[>1u\x1b[>2u\x1b[>3u\x1b[>4u\x1b[>5u\x1b[>6u\x1b[>7u\x1b[>8u\x1b[>9u\x1b[<7u", 2,
       "seven pops leave the second push"},
      {"\x1b[>1u\x1b[?1049h", 0, "the alternate screen has its own stack"},
      {"\x1b[>1u\x1b[?1049h\x1b[>5u", 5, "pushed there"},
      {"\x1b[>1u\x1b[?1049h\x1b[>5u\x1b[?1049l", 1, "and the main screen's comes back"},
      {"\x1b[?47h\x1b[>5u\x1b[?47l\x1b[?1047h", 0, "a new visit to the alternate screen starts afresh"},
  };
  for (const StackCase& c : cases) {
    ShellOutputFilter filter;
    ShellOutputFilter::Result result;
    filter.Filter(c.output, result);
    EXPECT_EQ(filter.KittyFlags(), c.flags) << c.intent;
    filter.Filter("\x1b[?u", result);
    EXPECT_EQ(result.replies, "\x1b[?" + std::to_string(c.flags) + "u") << c.intent;
  }
}

TEST(ShellOutputFilter, ResetTellsTheHost) {
  ShellOutputFilter filter;
  ShellOutputFilter::Result result;
  filter.Filter("\x1b[>5u\x1b[?2004h\x1b[?1h\x1b" "c" "after", result);
  EXPECT_TRUE(result.terminalReset);
  EXPECT_EQ(result.toTerminal, "\x1b[?1h\x1b" "cafter");
  EXPECT_EQ(filter.KittyFlags(), 0u);
  EXPECT_FALSE(filter.BracketedPaste());
  EXPECT_EQ(filter.KeyModes(), ShellKeyModes{});
}

TEST(ShellOutputFilter, SplitSequences) {
  struct SplitCase {
    std::vector<std::string> reads;
    std::string toTerminal;
    bool pasteMode;
    const char* intent;
  };
  const std::vector<SplitCase> cases = {
      {{"ab\x1b[?20", "04hcd"}, "abcd", true, "a mode set split over two reads"},
      {{"ab\x1b", "[>1u"}, "ab", false, "a kitty push split after its ESC"},
      {{"\x1b", ""}, "\x1b", false, "a lone ESC waits for one call only"},
      {{"\x1b[?2", "0", "04h"}, "\x1b[?2004h", false, "split three ways it passes as it stood"},
      {{"\x1b]0;ti", "tle\x07", "\x1b[?2004h"}, "\x1b]0;title\x07", true, "a string split over reads passes as it comes"},
      {{"\x1b]0;ti\x1b", "\\\x1b[?2004h"}, "\x1b]0;ti\x1b\\", true, "its ST split"},
  };
  for (const SplitCase& c : cases) {
    ShellOutputFilter filter;
    ShellOutputFilter::Result result;
    for (const std::string& read : c.reads) filter.Filter(read, result);
    EXPECT_EQ(result.toTerminal, c.toTerminal) << c.intent;
    EXPECT_EQ(filter.BracketedPaste(), c.pasteMode) << c.intent;
  }
}

}  // namespace
}  // namespace host
