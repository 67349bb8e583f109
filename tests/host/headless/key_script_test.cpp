/*
 * Feeds key scripts and substitute definitions to ParseKeyScript and ParseSubstitute and checks
 * the items, key events, chords and errors that come back. Summary turns parsed items into short
 * strings, so a table row can state its expected scan codes in hex beside the script text. Error
 * rows also pin the token at fault and where it starts, counted from 1, and the script rows pin
 * how many items were parsed before it. The parsers are called directly, with no machine running,
 * and the tests share no state. Each row's intent goes into the failure message, to tell which row
 * of a loop failed.
 */
#include "host/headless/key_script.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace host {
namespace {

// A script's items in short: a key's scan code groups, "T5" for TICKS:5, "SNAP".
std::vector<std::string> Summary(const std::vector<ScriptItem>& items) {
  // Each item adds exactly one string, in script order, so comparing two summaries also compares
  // the number of items. A key without scan codes adds an empty string rather than nothing.
  std::vector<std::string> out;
  for (const ScriptItem& item : items) {
    switch (item.kind) {
      case ScriptItemKind::Ticks: out.push_back("T" + std::to_string(item.ticks)); break;
      case ScriptItemKind::Snap: out.push_back("SNAP"); break;
      case ScriptItemKind::Key: {
        std::string groups;
        for (size_t i = 0; i < item.steps.size(); ++i) {
          // A pause is stored on the step it follows, so the separator before step i comes from
          // step i - 1. Shifted "a" has the steps 2A, 1E 9E and AA with a pause after the first
          // two, giving "2A | 1E 9E | AA". Without a pause, two steps read just like one longer
          // step, and a pause after the last step leaves no mark.
          if (i > 0) groups += item.steps[i - 1].pauseTicksAfter ? " | " : " ";
          for (size_t j = 0; j < item.steps[i].bytes.size(); ++j) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", item.steps[i].bytes[j]);
            // One operand has to be a std::string here, since two char pointers cannot be added.
            groups += (j ? " " : "") + std::string(hex);
          }
        }
        out.push_back(groups);
        break;
      }
    }
  }
  return out;
}

// A release code is the press code plus 80h, so the A key reads 1E 9E. The Alt rows spell a
// decimal code on the keypad: 38 presses Alt, 4F CF, 50 D0 and 49 C9 type 1, 2 and 9, and B8 lets
// Alt go, which makes 129.
TEST(KeyScript, ScriptsToItems) {
  struct Case {
    const char* script;
    std::vector<std::string> items;
    const char* intent;
  };
  // Groups within one key are separated by " | " when a pause follows the group before.
  const std::vector<Case> cases = {
      {"", {}, "an empty script"},
      {"  \n\t ", {}, "white space only"},
      {"\"ab\"", {"1E 9E", "30 B0"}, "a string types each character as its own key"},
      {"\"A b\"",
       {"2A | 1E 9E | AA", "39 B9", "30 B0"},
       "upper case synthesises left Shift; space is the bar"},
      {R"("say \"hi\" \\")",
       {"1F 9F", "1E 9E", "15 95", "39 B9", "2A | 28 A8 | AA", "23 A3", "17 97", "2A | 28 A8 | AA", "39 B9",
        "2B AB"},
       "escaped quote and backslash"},
      {"ESC ENTER TAB BKSP SPACE", {"01 81", "1C 9C", "0F 8F", "0E 8E", "39 B9"}, "plain key names"},
      {"UP DOWN LEFT RIGHT",
       {"E0 48 E0 C8", "E0 50 E0 D0", "E0 4B E0 CB", "E0 4D E0 CD"},
       "arrows are grey keys with E0"},
      {"PGUP PGDN HOME END INS DEL",
       {"E0 49 E0 C9", "E0 51 E0 D1", "E0 47 E0 C7", "E0 4F E0 CF", "E0 52 E0 D2", "E0 53 E0 D3"},
       "the editing block"},
      {"F1 F10 F11 F12", {"3B BB", "44 C4", "57 D7", "58 D8"}, "function keys"},
      {"SHIFT-TAB", {"2A | 0F 8F | AA"}, "Shift-Tab"},
      {"ALT-E CTRL-k alt-7",
       {"38 | 12 92 | B8", "1D | 25 A5 | 9D", "38 | 08 88 | B8"},
       "ALT-x and CTRL-x for letters and digits, any case, the letter unshifted"},
      {"+CTRL +LSHIFT -LSHIFT -CTRL", {"1D", "2A", "AA", "9D"}, "MORVEL's hot key, each modifier alone"},
      {"+ALT -ALT +RSHIFT -RSHIFT", {"38", "B8", "36", "B6"}, "the other modifiers"},
      {"+CTRL CTRL-A -CTRL", {"1D", "1E 9E", "9D"}, "a held modifier is not synthesised again"},
      {"+LSHIFT \"A\" -LSHIFT", {"2A", "1E 9E", "AA"}, "nor is Shift for a capital letter"},
      {"+rshift \"A\" -rshift", {"36", "1E 9E", "B6"}, "either Shift key will do"},
      {"TICKS:18 snap TICKS:0", {"T18", "SNAP", "T0"}, "ticks and snapshots"},
      {"TICKS:4294967295", {"T4294967295"}, "the largest tick count"},
      {"enter\nSNAP\r\nesc", {"1C 9C", "SNAP", "01 81"}, "lines of a keys file"},
      {"\"M\xc3\xbc\"",
       {"2A | 32 B2 | AA", "38 4F CF 50 D0 49 C9 B8"},
       "UTF-8 beyond ASCII: the code page 437 code, 129, typed with Alt on the keypad"},
      {"\"\xc2\xa3\xe2\x82\xac!\"",
       {"38 4F CF 4C CC 4D CD B8", "", "2A | 02 82 | AA"},
       "a character code page 437 lacks (the euro sign) is a key without scan codes"},
  };
  for (const Case& c : cases) {
    KeyScript script = ParseKeyScript(c.script);
    // The streamed text is evaluated only when the check fails, so error is not dereferenced while
    // it is empty. The check does not end the test, and the items are still compared after a
    // failure.
    EXPECT_FALSE(script.error) << c.intent << ": " << script.error->Text();
    EXPECT_EQ(Summary(script.items), c.items) << c.intent;
  }
}

// "-ALT" becomes an item although no "+ALT" came before it: the parser does not ask for matching
// pairs. ALT-C stays a single event with a modifier flag, and the separate Alt press and release
// appear only in its scan codes.
TEST(KeyScript, ItemsCarryTheirKeyEvents) {
  KeyScript script = ParseKeyScript("ALT-C -ALT");
  ASSERT_EQ(script.items.size(), 2u);
  EXPECT_EQ(script.items[0].key, (KeyEvent{.key = Key::C, .mods = {.alt = true}}));
  EXPECT_EQ(script.items[1].key, (KeyEvent{.key = Key::LeftAlt, .action = KeyAction::Release}));
}

TEST(KeyScript, TextBeyondAsciiCarriesItsCharacter) {
  KeyScript script = ParseKeyScript("\"\xc3\xa9\xe2\x82\xac\"");
  ASSERT_FALSE(script.error) << script.error->Text();
  ASSERT_EQ(script.items.size(), 2u);
  // C3 A9 is é, which code page 437 has as 82h, so the event carries that byte as text. E2 82 AC
  // is the euro sign, which the code page lacks, so the event keeps the Unicode code point
  // instead.
  EXPECT_EQ(script.items[0].key, (KeyEvent{.text = 0x82}));
  EXPECT_EQ(script.items[1].key, (KeyEvent{.codepoint = U'\u20AC'}));
  EXPECT_TRUE(LacksCode(script.items[1].key)) << "the script's host rings the bell for it";
}

// The place given is the start of the token, not of the offending character: a bad byte deep
// inside a string still reports the column of the opening quote. A bad escape cuts the token off
// right after the escaped character, so its closing quote is not part of it.
TEST(KeyScript, Errors) {
  struct Case {
    const char* script;
    std::string message;
    std::string token;
    size_t line, column;
    size_t itemsBefore;
    const char* intent;
  };
  const std::vector<Case> cases = {
      {"ENTER FOO", "unknown key name", "FOO", 1, 7, 1, "an unknown name, after a good one"},
      {"ESC\n  CTRL-UP", "unknown key name", "CTRL-UP", 2, 3, 1, "CTRL- takes a letter or digit"},
      {"ALT-]", "unknown key name", "ALT-]", 1, 1, 0, "and so does ALT-"},
      {"ALT-", "unknown key name", "ALT-", 1, 1, 0, "ALT- with nothing after it"},
      {"CTRL", "unknown key name", "CTRL", 1, 1, 0, "a modifier alone needs + or -"},
      {"TICKS:", "bad TICKS count", "TICKS:", 1, 1, 0, "no count"},
      {"TICKS:-1", "bad TICKS count", "TICKS:-1", 1, 1, 0, "a negative count"},
      {"TICKS:5x", "bad TICKS count", "TICKS:5x", 1, 1, 0, "trailing junk"},
      {"TICKS:4294967296", "bad TICKS count", "TICKS:4294967296", 1, 1, 0, "too many ticks"},
      {"ENTER \"abc", "unterminated string", "\"abc", 1, 7, 1, "a string without its closing quote"},
      {"\"a\\", "unknown escape", "\"a\\", 1, 1, 0, "a backslash at the end"},
      {"\"a\\n\"", "unknown escape", "\"a\\n", 1, 1, 0, "only \\\" and \\\\ are escapes"},
      {"\"ab\"ENTER", "no space after the closing quote", "\"ab\"ENTER", 1, 1, 0,
       "a string runs into the next token"},
      {"\"caf\xc3\"", "not UTF-8", "\"caf\xc3\"", 1, 1, 0, "a UTF-8 sequence cut short"},
      {"\"\xa9\"", "not UTF-8", "\"\xa9\"", 1, 1, 0, "a continuation byte alone"},
      {"\"\xc3\xa9\xe9\"", "not UTF-8", "\"\xc3\xa9\xe9\"", 1, 1, 0, "a Latin-1 byte after a good character"},
      {"\"\xc1\xa9\"", "not UTF-8", "\"\xc1\xa9\"", 1, 1, 0, "an overlong form of an ASCII character"},
      {"\"\xed\xa0\x80\"", "not UTF-8", "\"\xed\xa0\x80\"", 1, 1, 0, "a surrogate"},
      {"\"a\xc2\x85\"", "no key", "\"a\xc2\x85\"", 1, 1, 0, "a C1 control character is no text"},
      {"\"a\tb\"", "no key", "\"a\tb\"", 1, 1, 0, "nor is a tab inside a string"},
  };
  for (const Case& c : cases) {
    KeyScript script = ParseKeyScript(c.script);
    // Must be an ASSERT, as the lines below dereference error. It also ends the whole test, so
    // later rows do not run after a row that parses without an error.
    ASSERT_TRUE(script.error) << c.intent;
    EXPECT_NE(script.error->message.find(c.message), std::string::npos)
        << c.intent << ": " << script.error->message;
    EXPECT_EQ(script.error->token, c.token) << c.intent;
    EXPECT_EQ(script.error->line, c.line) << c.intent;
    EXPECT_EQ(script.error->column, c.column) << c.intent;
    // An error does not discard the items already parsed: "ENTER FOO" still returns the one for
    // ENTER.
    EXPECT_EQ(script.items.size(), c.itemsBefore) << c.intent;
  }
}

TEST(KeyScript, ErrorTextNamesThePlaceAndTheToken) {
  KeyScript script = ParseKeyScript("ESC\n ENTER  BOGUS");
  ASSERT_TRUE(script.error);
  // On the second line a blank takes column 1, ENTER 2 to 6 and two more blanks 7 and 8, so BOGUS
  // starts at 9.
  EXPECT_EQ(script.error->Text(), "line 2, column 9: unknown key name 'BOGUS'");
}

TEST(KeyScript, Substitutes) {
  const KeyEvent ctrlPress{.key = Key::LeftCtrl, .action = KeyAction::Press};
  const KeyEvent ctrlRelease{.key = Key::LeftCtrl, .action = KeyAction::Release};
  struct Case {
    const char* text;
    KeyEvent key;
    std::vector<KeyEvent> chord;
    const char* intent;
  };
  // The first row takes its expectation from DefaultSubstitute, so it checks that the written form
  // and the built-in default agree. "CTRL-==+CTRL" rules out splitting at the first '=', which
  // would leave "CTRL-" as the key.
  const std::vector<Case> cases = {
      {"CTRL-]=+CTRL +LSHIFT -LSHIFT -CTRL", DefaultSubstitute().key, DefaultSubstitute().chord,
       "the default written out"},
      {"f12=ALT-Q",
       {.key = Key::F12},
       {{.key = Key::Q, .mods = {.alt = true}}},
       "any key name, any case; a chord may be an ordinary key"},
      {"CTRL-\\ = +CTRL -CTRL",
       {.key = Key::Backslash, .mods = {.ctrl = true}},
       {ctrlPress, ctrlRelease},
       "spaces around the '=', a punctuation key"},
      {"CTRL-==+CTRL",
       {.key = Key::Equals, .mods = {.ctrl = true}},
       {ctrlPress},
       "the key may itself be '='"},
      {"ALT-X=\"ok\"",
       {.key = Key::X, .mods = {.alt = true}},
       {{.key = Key::O}, {.key = Key::K}},
       "a string in a chord types its characters"},
  };
  for (const Case& c : cases) {
    SubstituteParse parse = ParseSubstitute(c.text);
    ASSERT_TRUE(parse.substitute) << c.intent << ": " << parse.error->Text();
    EXPECT_EQ(parse.substitute->key, c.key) << c.intent;
    EXPECT_EQ(parse.substitute->chord, c.chord) << c.intent;
  }
}

TEST(KeyScript, SubstituteErrors) {
  struct Case {
    const char* text;
    std::string message;
    std::string token;
    // Counted in the whole text, not from the start of the chord. In "CTRL-]=+CTRL BAD" the key
    // takes columns 1 to 6, '=' is 7, +CTRL runs from 8 to 12, and BAD starts at 14.
    size_t column;
    const char* intent;
  };
  const std::vector<Case> cases = {
      {"CTRL-]", "expected KEY=CHORD", "CTRL-]", 1, "no chord"},
      {"CTRL-UP=+CTRL", "unknown substitute key", "CTRL-UP", 1, "not a key"},
      {"=+CTRL", "unknown substitute key", "", 1, "no key"},
      {"CTRL-]=+CTRL BAD", "unknown key name", "BAD", 14, "a bad chord token, placed in the whole text"},
      {"CTRL-]=+CTRL TICKS:2", "keys only", "TICKS:2", 14, "time has no place in a chord"},
      {"CTRL-]=  ", "no keys", "CTRL-]=  ", 1, "an empty chord"},
      {"CTRL-]=\"x", "unterminated string", "\"x", 8, "the chord's tokenizer errors, placed too"},
  };
  for (const Case& c : cases) {
    SubstituteParse parse = ParseSubstitute(c.text);
    ASSERT_TRUE(parse.error) << c.intent;
    // A failed parse must not hand back a half-built substitute along with its error.
    EXPECT_FALSE(parse.substitute) << c.intent;
    EXPECT_NE(parse.error->message.find(c.message), std::string::npos)
        << c.intent << ": " << parse.error->message;
    EXPECT_EQ(parse.error->token, c.token) << c.intent;
    EXPECT_EQ(parse.error->column, c.column) << c.intent;
  }
}

}  // namespace
}  // namespace host
