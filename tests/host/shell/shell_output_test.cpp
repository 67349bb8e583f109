/*
 * Checks the filter a shell's output goes through on its way to the terminal. Filter adds what may
 * pass to the result's toTerminal and what the shell is to be answered to its replies, while the
 * filter itself remembers the modes, the kitty flags and any sequence cut off at the end of a
 * call. Accessors such as KittyFlags, KeyModes and ModesLeft then give what it remembers. One
 * filter has to see the whole stream in order; toTerminal grows over the calls, so a caller that
 * wants a single read's share empties the result first.
 */
#include "host/shell/shell_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// The output goes in, toTerminal goes on to the terminal and replies goes back to the shell.
// WhatReachesTheTerminal is the test that compares replies; the other lists of this type leave it
// empty.
struct Case {
  std::string output;
  std::string toTerminal;
  std::string replies;
  const char* intent;
};

TEST(ShellOutputFilter, WhatReachesTheTerminal) {
  // A list of modes is taken apart: from ?2004;25;1004l only 25 is left, and where nothing is left
  // no sequence goes out. The last row gives its length, 4, because a plain literal would end at
  // the NUL.
  const std::vector<Case> cases = {
      {"hello\r\n", "hello\r\n", "", "text passes"},
      {"\x1b[1;31mred\x1b[0m\x1b[2J\x1b[H", "\x1b[1;31mred\x1b[0m\x1b[2J\x1b[H", "",
       "colours and cursor moves pass"},
      {"a\x1b[>1ub", "ab", "", "the shell's kitty push is the host's to keep"},
      {"\x1b[<u\x1b[<2u\x1b[=5;2u", "", "", "pops and sets too"},
      {"\x1b[?u", "", "\x1b[?0u", "a query is answered in the terminal's place"},
      {"\x1b[>5u\x1b[?u", "", "\x1b[?5u", "with the flags the shell pushed"},
      {"\x1b[?2004h\x1b[?1004h", "", "", "bracketed paste and focus reports stay the host's"},
      {"\x1b[?1;2004h", "\x1b[?1h", "", "the other modes of a list are kept"},
      {"\x1b[?2004;25;1004l", "\x1b[?25l", "", "wherever they stand in it"},
      {"\x1b[?1h\x1b=", "\x1b[?1h\x1b=", "", "the cursor keys' and keypad modes pass"},
      {"\x1b[?1049h\x1b[?1049l", "\x1b[?1049h\x1b[?1049l", "", "the alternate screen passes"},
      {"\x1b]0;title\x07\x1b]8;;http://x\x1b\\", "\x1b]0;title\x07\x1b]8;;http://x\x1b\\", "",
       "OSC strings pass"},
      {"\x1bPq#0;2;0;0;0\x1b\\", "\x1bPq#0;2;0;0;0\x1b\\", "", "a DCS string passes"},
      {"\x1b(B\x1b)0\x1b#8", "\x1b(B\x1b)0\x1b#8", "", "character sets and the alignment test"},
      {"\x1b[?2004\x01h", "\x01", "",
       "a control byte inside a sequence is carried out there, and the sequence goes on"},
      {"\x1b[u\x1b[s", "\x1b[u\x1b[s", "", "CSI u with no marker is the cursor's restore"},
      {"\x1b[>4;2m", "\x1b[>4;2m", "", "xterm's modifyOtherKeys is the shell's"},
      {std::string("a\0b\xff", 4), std::string("a\0b\xff", 4), "", "any byte passes"},
  };
  for (const Case& c : cases) {
    // Each row needs a filter of its own, since modes and pushed flags carry over from one call to
    // the next.
    ShellOutputFilter filter;
    ShellOutputFilter::Result result;
    filter.Filter(c.output, result);
    EXPECT_EQ(result.toTerminal, c.toTerminal) << c.intent;
    EXPECT_EQ(result.replies, c.replies) << c.intent;
    EXPECT_FALSE(result.terminalReset) << c.intent;
  }
}

// Terminals carry out a C0 control inside a sequence and go on with the sequence; CAN and SUB
// cancel it, ESC starts another, C1 controls act anywhere. What goes out is in the form every
// terminal reads alike.
TEST(ShellOutputFilter, ReadsSequencesAsATerminalDoes) {
  // Literals are broken after a hex escape where the next character is a hex digit too: "\x1bc"
  // would be read as one number, not as ESC and c. A C1 control comes as two bytes of UTF-8, so C2
  // 9B is U+009B, which means the same as ESC [ and goes out in that form.
  const std::vector<Case> cases = {
      {"\x1b[?20\r04l", "\r", "", "CR inside bracketed paste off: carried out, and the host keeps the mode"},
      {"\x1b[\r<99u", "\r", "", "CR inside a pop of the kitty flags"},
      {"\x1b[?10\r49h", "\r\x1b[?1049h", "",
       "CR inside the alternate screen: the CR first, the switch whole"},
      {"\xc2\x9b?1004l", "", "", "the C1 form of focus reports off"},
      {"\x1b[1\n;31mx", "\n\x1b[1;31mx", "",
       "a sequence that passes goes out after the control carried out in it"},
      {"\x1b(\tB", "\t\x1b(B", "", "so does an ESC sequence"},
      {"\x1b[?20\x7f"
       "04h",
       "", "", "DEL inside a sequence is ignored"},
      {"\x1b[?2004\x18h", "\x18h", "", "CAN cancels it"},
      {"\x1b[?2004\x1ah", "\x1ah", "", "SUB cancels it"},
      {"\x1b\x18"
       "c",
       "\x18"
       "c",
       "", "CAN cancels an ESC sequence: no reset"},
      {"\x1b[?20\x1b[?2004h", "", "", "ESC starts another sequence"},
      {"\x1b[31\x1b[1mx", "\x1b[1mx", "", "the one it cut off goes nowhere"},
      {"\x1b[?20\xc2\x9b"
       "04l",
       "\x1b[4l", "", "a C1 CSI inside a sequence starts another"},
      {"\xc2\x9b"
       "31m\xc2\x85",
       "\x1b[31m\x1b"
       "E",
       "", "C1 controls go out in their ESC forms"},
      {"\xc2\x9d"
       "0;t\x07",
       "\x1b]0;t\x07", "", "the C1 OSC too"},
      {"\xc2\x9a"
       "x",
       "x", "", "ESC Z, which VTE reads with the character after it, goes nowhere"},
      {"\x9b?2004l", "\xef\xbf\xbd?2004l", "",
       "a raw 8-bit C1 is no control in UTF-8: it goes out as U+FFFD"},
      {"\xe2\x80\x9b", "\xe2\x80\x9b", "", "a character whose last byte is 9Bh passes"},
      {"\xe0\x82\x9b[?2004l", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd[?2004l", "",
       "an overlong C1 is no control either"},
      {"\xe2\x80"
       "a",
       "\xef\xbf\xbd"
       "a",
       "", "a character cut short is one U+FFFD"},
      {"\x1b[?2004\xc3\xa8", "", "",
       "xterm reads a Latin-1 letter inside a sequence as its ASCII half (e-grave as h)"},
      {"\x1b\xc3\x9b?2004h", "?2004h", "", "and after ESC (U-circumflex as [): the rest is text"},
      {"\x1b[?002004h\x1b[?0001049h", "\x1b[?1049h", "",
       "numbers are read with their leading zeros and go out without them"},
      {"\x1b[?4294969300l\x1b[99999999A", "", "", "a number past 65535 is read otherwise by each terminal"},
      {"\x1b[?20:04l\x1b[1:2H\x1b[4:3m", "\x1b[4:3m", "", "a colon is SGR's only"},
      {"\x1b[1?h\x1b[ 1mx", "x", "",
       "a private marker past the first, a parameter after an intermediate: ignored"},
      {"\x1b[?1036l", "", "", "meta sends escape is the host's"},
      {"\x1b[1m\x1b[?25l\x1b[5;10r\x1b[!p",
       "\x1b[1m\x1b[?25l\x1b[5;10r\x1b[!p\x1b[m\x1b[?25h\x1b"
       "7\x1b[?6l\x1b[?69l\x1b[r\x1b"
       "8",
       "", "libvterm never reads a soft reset: what it resets that the shell had changed is said again"},
      {"\x1b[1;4h\x1b[!p", "\x1b[1h\x1b[4h\x1b[!p\x1b[4l", "", "insert mode among them"},
      {"\x1b[?2;1049h\x1b[4;20l", "\x1b[?2h\x1b[?1049h\x1b[4l\x1b[20l", "",
       "a mode to a sequence: libvterm sets only the first of a list"},
      {"\x1b[?47h\x1b[?47l", "\x1b[?1047h\x1b[?1047l", "", "CSI ? 47 goes out as 1047, which libvterm knows"},
      {"\x1b"
       "8\x1b[?1049l",
       "\x1b"
       "8\x1b[?25h\x1b[?1049l\x1b[?25h",
       "", "libvterm restores the cursor hidden when none was saved: that it shows is said again"},
      {"\x1b[?25l\x1b"
       "7\x1b[?25h\x1b"
       "8",
       "\x1b[?25l\x1b"
       "7\x1b[?25h\x1b"
       "8\x1b[?25h",
       "", "libvterm brings back the visibility saved with the cursor, which terminals keep as it is"},
      {"\x1b[?25l\x1b[?25s\x1b[?25h\x1b[?25r", "\x1b[?25l\x1b[?25h\x1b[?25l", "",
       "the cursor's visibility restored goes out as a set or reset"},
      {"\x1b[?1049s\x1b[?1049h\x1b[?1049r", "\x1b[?1049h\x1b[?1049l", "",
       "a screen restored goes out as a set or reset"},
      {"\x1b%@\x1b G\x1b[62\"p", "", "",
       "another coding, 8-bit replies: the host reads the terminal as it set it up"},
      {"\x1b([\x1b(P", "", "", "libvterm reads ESC ( [ as CSI and ESC ( P as DCS"},
      {"\x1b[?1049h\x1b"
       "c",
       "\x1b[?1049h\x1b[?1047l\x1b"
       "c",
       "", "a reset leaves libvterm's alternate screen too"},
      {"\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;38;2;1;2;3m", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1m\x1b[38;2;1;2;3m", "",
       "an SGR past libvterm's 16 parameters is split, a colour kept whole"},
      {"\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1Hx", "x", "", "another sequence that long goes nowhere"},
      {"a\x1b[3b", "aaaa", "", "REP goes out as the characters it repeats: libvterm may loop on it for ever"},
      {"\x1b[b\r\x1b[2bx", "\rx", "", "with no graphic character just before it, it repeats nothing"},
      {"\xc3\xa9\x1b[2b\x1b[2b", "\xc3\xa9\xc3\xa9\xc3\xa9", "", "as in xterm, a second REP repeats nothing"},
      {"a\x1b[65535b", "a" + std::string(1024, 'a'), "", "at most 1024 times: a few bytes make no megabytes"},
  };
  // After a soft reset the filter adds the resets itself. Resetting origin mode and the margins
  // moves the cursor home, which is why ESC 7 and ESC 8 stand around them. In the long SGR the
  // ones and the colour's five parameters pass 16 together, so the colour goes out as a second
  // sequence; cut after 38;2, its numbers would be read as attributes. For a REP, "a" and a count
  // of 3 give four letters, the first being the one already printed.
  for (const Case& c : cases) {
    ShellOutputFilter filter;
    ShellOutputFilter::Result result;
    // The order of the output counts too. For ?10, CR, 49h the CR goes out when it is met, but the
    // sequence only once its last byte has come, so the CR stands first.
    filter.Filter(c.output, result);
    EXPECT_EQ(result.toTerminal, c.toTerminal) << c.intent;
  }
}

// A string holds text only: what terminals do with a control inside one differs.
TEST(ShellOutputFilter, StringsGoOutAsText) {
  const std::vector<Case> cases = {
      {"\x1b]0;a\nb\x07", "\x1b]0;ab\x07", "",
       "a C0 control inside an OSC goes nowhere (libvterm would carry it out)"},
      {"\x1bPq\x07#0\x1b\\", "\x1bPq#0\x1b\\", "",
       "BEL does not end a DCS (xterm rings it, kitty ends the DCS)"},
      {"\x1b]0;t\x1b[?2004lx", "\x1b]0;t\x1b\\x", "", "ESC ends a string with ST and starts a sequence"},
      {"\x1b]0;t\x18x", "\x1b]0;t\x1b\\\x18x", "", "CAN ends it where it stands (kitty would read on)"},
      {"\x1b]0;t\xc2\x9cx", "\x1b]0;t\x1b\\x", "", "the C1 ST ends it"},
      {"\x1bPq\xc2\x9b?1004l", "\x1bPq\x1b\\", "", "another C1 ends it and acts"},
      {"\x1b]0;caf\xc3\xa9\x9b\x7f\x07", "\x1b]0;caf\xc3\xa9\xef\xbf\xbd\x07", "",
       "UTF-8 text passes, a raw C1 as U+FFFD"},
      {"\x1b_Gi=1;AAAA\x1b\\", "\x1b_Gi=1;AAAA\x1b\\", "", "kitty's graphics pass"},
  };
  for (const Case& c : cases) {
    ShellOutputFilter filter;
    ShellOutputFilter::Result result;
    filter.Filter(c.output, result);
    EXPECT_EQ(result.toTerminal, c.toTerminal) << c.intent;
  }
}

// The modes tracked are those the sequence sets as a terminal reads it.
TEST(ShellOutputFilter, TracksWhatATerminalWouldCarryOut) {
  struct ModeCase {
    std::string output;
    bool bracketedPaste;
    bool focusReports;
    bool alternateScreen;
    uint32_t kittyFlags;
    const char* intent;
  };
  // Several rows set something and then undo it in an unusual form; a filter that missed the
  // second half would still report it as on. 4294969300 is 2^32 + 2004, so a number allowed to
  // wrap at 32 bits would turn bracketed paste on by mistake.
  const std::vector<ModeCase> cases = {
      {"\x1b[?2004h\x1b[?20\r04l", false, false, false, 0, "bracketed paste off, CR inside"},
      {"\x1b[>5u\x1b[\r<99u", false, false, false, 0, "the kitty flags popped, CR inside"},
      {"\x1b[?10\r49h", false, false, true, 0, "the alternate screen, CR inside"},
      {"\x1b[?1004h\xc2\x9b?1004l", false, false, false, 0, "focus reports off in the C1 form"},
      {"\x1b[?2004\x18h\x1b[?1004\x1ah", false, false, false, 0, "cancelled: nothing set"},
      {"\x1b[?1\x1b[?2004h", true, false, false, 0, "ESC starts another"},
      {"\x1b[?47h", false, false, true, 0, "CSI ? 47 is the alternate screen"},
      {"\x1b[?1049s\x1b[?1049h\x1b[?1049r", false, false, false, 0, "restored as saved"},
      {"\x1b[?1049h\x1b[?1049s\x1b[?1049l\x1b[?1049r", false, false, true, 0,
       "saved on the alternate screen"},
      {"\x1b[?1049h\x1b"
       "c",
       false, false, false, 0, "a reset leaves it"},
      {"\x1b[?4294969300h\x1b[?2004:1h", false, false, false, 0, "no mode past 65535 nor in a colon's group"},
  };
  for (const ModeCase& c : cases) {
    ShellOutputFilter filter;
    ShellOutputFilter::Result result;
    filter.Filter(c.output, result);
    EXPECT_EQ(filter.BracketedPaste(), c.bracketedPaste) << c.intent;
    EXPECT_EQ(filter.FocusReports(), c.focusReports) << c.intent;
    EXPECT_EQ(filter.AlternateScreen(), c.alternateScreen) << c.intent;
    EXPECT_EQ(filter.KittyFlags(), c.kittyFlags) << c.intent;
  }
}

// The pass-through feeds its screen model on the normal screen only output marked: whatever can
// change which screen shows, the cursor's visibility, origin mode or the margins in libvterm.
TEST(ShellOutputFilter, MarksWhatTheScreenModelFollows) {
  struct MarkCase {
    std::string output;
    // What the result's privateModes must say. It covers more than the CSI ? modes: the margins,
    // the cursor's save and restore and both resets set it as well, and so does a mode that is
    // kept from the terminal.
    bool marked;
    const char* intent;
  };
  const std::vector<MarkCase> cases = {
      {"hello\x1b[31m\x1b[2J", false, "text, colours and erasing are the terminal's to keep"},
      {"\x1b[?25l", true, "a DEC private mode"},
      {"\x1b[?2004h", true, "one the host keeps too"},
      {"\x1b[5;10r", true, "the margins"},
      {"\x1b[5;10s", true, "the left and right margins (libvterm's, always), or the cursor saved"},
      {"\x1b"
       "8",
       true, "the cursor restored, its visibility with it in libvterm"},
      {"\x1b"
       "7",
       true, "the cursor saved"},
      {"\x1b[!p", true, "a soft reset"},
      {"\x1b"
       "c",
       true, "a reset"},
  };
  for (const MarkCase& c : cases) {
    ShellOutputFilter filter;
    ShellOutputFilter::Result result;
    filter.Filter(c.output, result);
    EXPECT_EQ(result.privateModes, c.marked) << c.intent;
  }
}

TEST(ShellOutputFilter, TracksTheModes) {
  // One filter and one result serve the whole test, so each step starts from the modes the one
  // before it left.
  ShellOutputFilter filter;
  ShellOutputFilter::Result result;
  filter.Filter("\x1b[?1;2004;1004h\x1b=", result);
  EXPECT_TRUE(filter.KeyModes().cursorKeysApplication);
  EXPECT_TRUE(filter.KeyModes().keypadApplication);
  EXPECT_TRUE(filter.BracketedPaste());
  EXPECT_TRUE(filter.FocusReports());
  // The save comes first and remembers the mode as on; the reset after it changes the current
  // value and not the saved one, which the restore below brings back.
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
  // The output of all the calls together. Modes 2004 and 1004 left no trace in it, neither set,
  // saved, reset nor restored, and the first list went out as ?1h alone.
  EXPECT_EQ(result.toTerminal, "\x1b[?1h\x1b=\x1b[?1l\x1b>\x1b[?66h\x1b[!p");
}

// What the shell leaves set on the terminal, for the host to reset on every way out.
TEST(ShellOutputFilter, KnowsWhatTheShellLeftSetOnTheTerminal) {
  // The defaults mean that nothing was left set, so a row names only what differs. Rows fill the
  // members in this order: {{}, 0, false, 0, false, 5, 20, true} is margins 5 to 20 with origin
  // mode on.
  struct Left {
    // In rising order, whatever order the shell set them in: 5 stands before 1000 although it was
    // set last. The hidden cursor, origin mode and the alternate screen are not listed here but
    // have members of their own.
    std::vector<uint16_t> privateModes;
    uint8_t modifyOtherKeys = 0;
    bool keypad = false;
    // The mode number the alternate screen was entered with, as it went out, so ?47h leaves 1047;
    // 0 means the normal screen.
    uint16_t screen = 0;
    bool cursorHidden = false;
    uint16_t marginTop = 0, marginBottom = 0;
    bool originMode = false;
  };
  struct LeftCase {
    std::string output;
    Left left;
    const char* intent;
  };
  // An empty top margin counts as 1, so CSI ;20r is 1 to 20, and margins set back by a bare CSI r
  // are 0 and 0 again. CSI > 4 m and CSI > 4 n both bring modifyOtherKeys back to 0.
  const std::vector<LeftCase> cases = {
      {"hello\x1b[31m", {}, "text and colours leave nothing"},
      {"\x1b[?1049h\x1b[?1h\x1b=\x1b[?1002;1006h\x1b[>4;2m\x1b[?25l",
       {{1, 1002, 1006}, 2, true, 1049, true},
       "vim with the mouse on, in modifyOtherKeys"},
      {"\x1b[?1000;1003;1015h\x1b[?5h", {{5, 1000, 1003, 1015}}, "every kind of mouse report, reverse video"},
      {"\x1b[?1002h\x1b[?1002l\x1b[?1h\x1b[?1l", {}, "set and reset"},
      {"\x1b[?47h", {{}, 0, false, 1047}, "rxvt's alternate screen, left as it went out"},
      {"\x1b[?1049h\x1b[?1049l", {}, "the alternate screen left"},
      {"\x1b[>4;2m\x1b[>4m", {}, "modifyOtherKeys put back"},
      {"\x1b[>4;1m\x1b[>4n", {}, "modifyOtherKeys turned off"},
      {"\x1b[>4;2:1m", {}, "one with a colon goes nowhere"},
      {"\x1b[?1003h\x1b[?1003s\x1b[?1003l\x1b[?1003r", {{1003}}, "restored as saved"},
      {"\x1b[?1006h\x1b[>4;2m\x1b[?1049h\x1b"
       "c",
       {},
       "a reset resets them all"},
      {"\x1b[5;20r\x1b[?6h", {{}, 0, false, 0, false, 5, 20, true}, "margins and origin mode"},
      {"\x1b[;20r", {{}, 0, false, 0, false, 1, 20}, "margins from the top"},
      {"\x1b[5;20r\x1b[r\x1b[?6h\x1b[?6l", {}, "margins and origin mode put back"},
      {"\x1b[5;20r\x1b[?6h\x1b[!p", {}, "a soft reset resets them"},
  };
  for (const LeftCase& c : cases) {
    ShellOutputFilter filter;
    ShellOutputFilter::Result result;
    filter.Filter(c.output, result);
    ShellModes left = filter.ModesLeft();
    // Only the first privateModeCount entries hold modes, so those alone are copied out and
    // compared, in number as well as in value.
    EXPECT_EQ(
        std::vector<uint16_t>(left.privateModes.begin(), left.privateModes.begin() + left.privateModeCount),
        c.left.privateModes)
        << c.intent;
    // The index is the first parameter of CSI > 4 ; 2 m, and the value is the second.
    EXPECT_EQ(left.keyModifiers[4], c.left.modifyOtherKeys) << c.intent;
    EXPECT_EQ(left.keypadApplication, c.left.keypad) << c.intent;
    EXPECT_EQ(left.alternateScreen, c.left.screen) << c.intent;
    EXPECT_EQ(left.cursorHidden, c.left.cursorHidden) << c.intent;
    EXPECT_EQ(left.marginTop, c.left.marginTop) << c.intent;
    EXPECT_EQ(left.marginBottom, c.left.marginBottom) << c.intent;
    EXPECT_EQ(left.originMode, c.left.originMode) << c.intent;
  }
}

// Where the shell went to the alternate screen and asked where the cursor is, for the host to
// ask the terminal at that point and to tell the answers apart.
TEST(ShellOutputFilter, SaysWhereTheAlternateScreenBeginsAndWhereTheCursorIsAskedFor) {
  struct WhereCase {
    std::vector<std::string> reads;
    // Counted in toTerminal and not in what the shell wrote: the eight bytes of ?2004h are
    // dropped, so after "ab" the switch stands at 2.
    size_t alternateAt;
    // Where each query starts in toTerminal. In x, CSI 6 n, y, CSI 6 n the first starts at 1 and
    // takes four bytes, y is at 5 and the second query starts at 6.
    std::vector<size_t> queries;
    const char* intent;
  };
  constexpr size_t None = std::string::npos;
  const std::vector<WhereCase> cases = {
      {{"ab\x1b[?1049hc"}, 2, {}, "the switch's place in what goes out"},
      {{"\x1b[?2004hab\x1b[?47h"}, 2, {}, "after what the host kept back"},
      {{"\x1b[?1049h\x1b[?1049l\x1b[?1049h"}, 0, {}, "the first of several"},
      {{"\x1b[?1049h", "\x1b[?1047h"}, None, {}, "none while on the alternate screen already"},
      {{"x\x1b[6ny\x1b[6n"}, None, {1, 6}, "each cursor position query"},
      {{"\x1b[?6n\x1b[5n\x1b[6;1n"}, None, {}, "no other report"},
  };
  for (const WhereCase& c : cases) {
    ShellOutputFilter filter;
    ShellOutputFilter::Result result;
    for (const std::string& read : c.reads) {
      // Emptied before each read, so that the offsets compared belong to the last read alone. The
      // filter is kept, and that is how it knows in the second read that the alternate screen
      // already shows.
      result = {};
      filter.Filter(read, result);
    }
    EXPECT_EQ(result.alternateAt, c.alternateAt) << c.intent;
    EXPECT_EQ(result.positionQueries, c.queries) << c.intent;
  }
}

TEST(ShellOutputFilter, KittyFlagsStack) {
  struct StackCase {
    std::string output;
    uint32_t flags;
    const char* intent;
  };
  // CSI > pushes, CSI < pops, and CSI = changes the top by its second number: 1 replaces the
  // flags, 2 adds bits, 3 clears them. So 1 with 6 added is 7, 15 with 6 cleared is 9, and 1023
  // cut to the five known bits is 31. Nine pushes drop the first and leave 2 to 9, so that seven
  // pops come down to 2 and eight to nothing.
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
    // No row holds a query, so replies is still empty here and the one answer must agree with the
    // accessor.
    filter.Filter("\x1b[?u", result);
    EXPECT_EQ(result.replies, "\x1b[?" + std::to_string(c.flags) + "u") << c.intent;
  }
}

TEST(ShellOutputFilter, ResetTellsTheHost) {
  ShellOutputFilter filter;
  ShellOutputFilter::Result result;
  filter.Filter(
      "\x1b[>5u\x1b[?2004h\x1b[?1h\x1b"
      "c"
      "after",
      result);
  EXPECT_TRUE(result.terminalReset);
  // The kitty push and bracketed paste were kept back, so only ?1h, the reset and the text are
  // here. No ?1047l goes before the reset, because the shell never entered the alternate screen.
  EXPECT_EQ(result.toTerminal,
            "\x1b[?1h\x1b"
            "cafter");
  // The reset also clears what the terminal was never sent; otherwise the shell would get kitty
  // reports or bracketed pastes it believes it has switched off.
  EXPECT_EQ(filter.KittyFlags(), 0u);
  EXPECT_FALSE(filter.BracketedPaste());
  EXPECT_EQ(filter.KeyModes(), ShellKeyModes{});
}

TEST(ShellOutputFilter, TellsTheHostOfEachReset) {
  struct ResetCase {
    std::string output;
    bool reset;
    const char* intent;
  };
  // CAN between ESC and c, and SUB before the p of CSI ! p, cancel the sequence, so the letter
  // after it is plain text and no reset.
  const std::vector<ResetCase> cases = {
      {"\x1b"
       "c",
       true, "RIS"},
      {"\x1b[!p", true, "DECSTR, which clears kitty's keyboard flags, paste and focus modes"},
      {"\x1b\x18"
       "c\x1b[!\x1ap",
       false, "neither, cancelled"},
      {"\x1b[?2004l\x1b[<u", false, "the host's modes, kept back"},
  };
  for (const ResetCase& c : cases) {
    ShellOutputFilter filter;
    ShellOutputFilter::Result result;
    filter.Filter(c.output, result);
    EXPECT_EQ(result.terminalReset, c.reset) << c.intent;
  }
}

TEST(ShellOutputFilter, SplitSequences) {
  struct SplitCase {
    std::vector<std::string> reads;
    std::string toTerminal;
    bool pasteMode;
    const char* intent;
  };
  // An unfinished sequence or character is held until a later call completes it. Judged alone, the
  // 9Bh that begins some second reads would become U+FFFD; after C2 it makes a CSI, and after E2
  // 80 it ends an ordinary character. An ESC inside a string waits as well, since a backslash
  // makes it the string's ST while [ closes the string and starts a sequence.
  const std::vector<SplitCase> cases = {
      {{"ab\x1b[?20", "04hcd"}, "abcd", true, "a mode set split over two reads"},
      {{"ab\x1b", "[>1u"}, "ab", false, "a kitty push split after its ESC"},
      {{"\x1b", "", "[?2004h"}, "", true, "a lone ESC waits for the rest, however many calls it takes"},
      {{"\x1b[?2", "0", "04h"}, "", true, "split three ways it is still the host's"},
      {{"\x1b[?20\r", "04l"}, "\r", false, "a control inside it goes out at once"},
      {{"\x1b[?1", "049h"}, "\x1b[?1049h", false, "a sequence that passes goes out whole once complete"},
      {{"\xc2", "\x9b?2004h"}, "", true, "a C1 control split between its bytes"},
      {{"\xe2\x80", "\x9b"}, "\xe2\x80\x9b", false, "a character split between its bytes"},
      {{"\x1b]0;a\x1b", "[?2004h"},
       "\x1b]0;a\x1b\\",
       true,
       "an ESC that ends a string, split from its sequence"},
      {{"\x1bPq", "\x07", "#0\x1b\\"},
       "\x1bPq#0\x1b\\",
       false,
       "a DCS goes on past BEL, whichever call it comes in"},
      {{"\x1b]0;ti", "tle\x07", "\x1b[?2004h"},
       "\x1b]0;title\x07",
       true,
       "a string split over reads passes as it comes"},
      {{"\x1b]0;ti\x1b", "\\\x1b[?2004h"}, "\x1b]0;ti\x1b\\", true, "its ST split"},
  };
  for (const SplitCase& c : cases) {
    ShellOutputFilter filter;
    ShellOutputFilter::Result result;
    // The result is not emptied between the reads, so toTerminal holds the whole stream however it
    // was cut. The empty read in one row shows that a call without bytes leaves a waiting ESC in
    // place.
    for (const std::string& read : c.reads) filter.Filter(read, result);
    EXPECT_EQ(result.toTerminal, c.toTerminal) << c.intent;
    EXPECT_EQ(filter.BracketedPaste(), c.pasteMode) << c.intent;
  }
}

}  // namespace
}  // namespace host
