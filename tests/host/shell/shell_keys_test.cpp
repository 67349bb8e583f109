/*
 * Checks the bytes a shell is sent for a key, in xterm's legacy form and in the kitty form. Most
 * tests start from a kitty report: LegacyFromKitty decodes it, hands the key events to
 * LegacyKeyBytes, and Check compares the outcome under the given cursor key and keypad modes. The
 * last test goes round the decoder and gives KeyEvents straight to KittyKeyBytes, with the flags a
 * shell would have pushed. Both sides of a comparison pass through Visible, so that control bytes
 * can be read in a failure message.
 */
#include "host/shell/shell_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/keys/key_decoder.h"

namespace host {
namespace {

// What the shell is sent for the keys of a kitty report, as the real terminal sends it with the
// host's flags 15 pushed.
std::string LegacyFromKitty(std::string_view report, const ShellKeyModes& modes = {}) {
  // A new decoder for each report, so that nothing one case leaves behind in it can change the
  // next.
  KeyDecoder decoder(std::nullopt);
  // This has the form of a terminal's answer to the kitty flags query. 15 is 1 + 2 + 4 + 8:
  // disambiguated keys, event types, alternate keys and all keys as reports, which is why the
  // cases below can hold releases and shifted codes.
  decoder.Feed("\x1b[?15u", 0);
  std::string bytes;
  // The bytes are joined in the order the events were decoded, so one case can hold several
  // reports in a row, as the releases of Enter, Tab, Backspace and Esc do further down.
  for (const DecodedInput& piece : decoder.FeedInput(report, 0)) {
    for (const KeyEvent& e : piece.keys) bytes += LegacyKeyBytes(e, modes);
  }
  return bytes;
}

// Writes bytes below 20h and from 7Fh up as a backslash, x and two hex digits, and leaves the
// others alone. A backslash in the input is not doubled, so the outcome is for reading and
// comparing, not for turning back into bytes.
std::string Visible(std::string_view bytes) {
  std::string out;
  // Taken as unsigned, C3h prints as c3. Where char is signed it would be widened to ffffffc3
  // instead, and the buffer would cut it short.
  for (unsigned char c : bytes) {
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out;
}

// An empty legacy string means that the shell is sent nothing for the report.
struct Case {
  std::string kitty;
  std::string legacy;
  const char* intent;
};

void Check(const std::vector<Case>& cases, const ShellKeyModes& modes = {}) {
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(LegacyFromKitty(c.kitty, modes)), Visible(c.legacy))
        << c.intent << " (" << Visible(c.kitty) << ")";
  }
}

// The main block's characters on the US layout, unshifted and shifted, as the kitty protocol
// numbers them and as xterm types them.
constexpr std::string_view Unshifted = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ ";
// Paired by position with Unshifted: index i here is the same key with Shift, so the two must keep
// the same length and order. Space ends both, the one pair whose halves are equal.
constexpr std::string_view Shifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>? ";

TEST(ShellKeys, EveryTextKeyAsXtermTypesIt) {
  for (size_t i = 0; i < Unshifted.size(); ++i) {
    std::string code = std::to_string(int(Unshifted[i]));
    std::string shiftedCode = std::to_string(int(Shifted[i]));
    // The shifted code stands after a colon, and only where Shift changes the character: a gives
    // 97:65;2u, while space gives 32;2u.
    std::string alternate = Shifted[i] != Unshifted[i] ? ":" + shiftedCode : "";
    // The number after the semicolon is 1 plus the modifiers' bits, Shift 1, Alt 2 and Ctrl 4, so
    // Alt with Shift is 4. A colon after it brings the event type, where 3 is a release.
    Check({
        {"\x1b[" + code + "u", std::string(1, Unshifted[i]), "the key alone"},
        {"\x1b[" + code + alternate + ";2u", std::string(1, Shifted[i]), "with Shift"},
        {"\x1b[" + code + ";3u", "\x1b" + std::string(1, Unshifted[i]), "with Alt: ESC first"},
        {"\x1b[" + code + alternate + ";4u", "\x1b" + std::string(1, Shifted[i]), "with Alt and Shift"},
        {"\x1b[" + code + ";1:3u", "", "a release gives nothing"},
    });
  }
}

// For a letter Ctrl keeps the low five bits: a is 61h and gives 01h, z is 7Ah and gives 1Ah. Shift
// counts where it makes another character: 45 alone is the minus sign, which goes out as it is,
// while 45:95 is the underscore and gives 1Fh.
TEST(ShellKeys, CtrlWithACharacter) {
  // NUL is built with a length of one because a literal "\0" would turn into an empty string,
  // which would mean that nothing is sent.
  Check({
      {"\x1b[97;5u", "\x01", "Ctrl-A"},
      {"\x1b[122;5u", "\x1a", "Ctrl-Z"},
      {"\x1b[97:65;6u", "\x01", "Ctrl-Shift-A: xterm sends the same control byte"},
      {"\x1b[99;7u", "\x1b\x03", "Ctrl-Alt-C"},
      {"\x1b[32;5u", std::string(1, '\0'), "Ctrl-Space is NUL"},
      {"\x1b[50;5u", std::string(1, '\0'), "Ctrl-2 is NUL"},
      {"\x1b[50:64;6u", std::string(1, '\0'), "Ctrl-@ too"},
      {"\x1b[51;5u", "\x1b", "Ctrl-3 is ESC"},
      {"\x1b[52;5u", "\x1c", "Ctrl-4"},
      {"\x1b[53;5u", "\x1d", "Ctrl-5"},
      {"\x1b[54;5u", "\x1e", "Ctrl-6"},
      {"\x1b[54:94;6u", "\x1e", "Ctrl-^"},
      {"\x1b[55;5u", "\x1f", "Ctrl-7"},
      {"\x1b[56;5u", "\x7f", "Ctrl-8 is DEL"},
      {"\x1b[91;5u", "\x1b", "Ctrl-[ is ESC"},
      {"\x1b[92;5u", "\x1c", "Ctrl-\\"},
      {"\x1b[93;5u", "\x1d", "Ctrl-]"},
      {"\x1b[45:95;6u", "\x1f", "Ctrl-_"},
      {"\x1b[47;5u", "\x1f", "Ctrl-/"},
      {"\x1b[47:63;6u", "\x7f", "Ctrl-?"},
      {"\x1b[96:126;6u", "\x1e", "Ctrl-~"},
      {"\x1b[49;5u", "1", "Ctrl-1: Ctrl leaves it as it is"},
      {"\x1b[59;5u", ";", "Ctrl-;"},
      {"\x1b[45;5u", "-", "Ctrl--"},
  });
}

// F1 to F4 are the rows whose plain legacy form, ESC O and a letter, differs from the kitty one.
// F3 differs with modifiers too: kitty sends 13;5~ where xterm sends 1;5R, since CSI R is also the
// form of a cursor position report.
TEST(ShellKeys, CursorEditingAndFunctionKeys) {
  struct Row {
    const char* name;
    std::string kittyPlain, kittyModified;  // the modified form with % for the parameter
    std::string legacyPlain, legacyModified;
  };
  const std::vector<Row> rows = {
      {"Up", "\x1b[A", "\x1b[1;%A", "\x1b[A", "\x1b[1;%A"},
      {"Down", "\x1b[B", "\x1b[1;%B", "\x1b[B", "\x1b[1;%B"},
      {"Right", "\x1b[C", "\x1b[1;%C", "\x1b[C", "\x1b[1;%C"},
      {"Left", "\x1b[D", "\x1b[1;%D", "\x1b[D", "\x1b[1;%D"},
      {"Home", "\x1b[H", "\x1b[1;%H", "\x1b[H", "\x1b[1;%H"},
      {"End", "\x1b[F", "\x1b[1;%F", "\x1b[F", "\x1b[1;%F"},
      {"Insert", "\x1b[2~", "\x1b[2;%~", "\x1b[2~", "\x1b[2;%~"},
      {"Delete", "\x1b[3~", "\x1b[3;%~", "\x1b[3~", "\x1b[3;%~"},
      {"PageUp", "\x1b[5~", "\x1b[5;%~", "\x1b[5~", "\x1b[5;%~"},
      {"PageDown", "\x1b[6~", "\x1b[6;%~", "\x1b[6~", "\x1b[6;%~"},
      {"F1", "\x1b[P", "\x1b[1;%P", "\x1bOP", "\x1b[1;%P"},
      {"F2", "\x1b[Q", "\x1b[1;%Q", "\x1bOQ", "\x1b[1;%Q"},
      {"F3", "\x1b[13~", "\x1b[13;%~", "\x1bOR", "\x1b[1;%R"},
      {"F4", "\x1b[S", "\x1b[1;%S", "\x1bOS", "\x1b[1;%S"},
      {"F5", "\x1b[15~", "\x1b[15;%~", "\x1b[15~", "\x1b[15;%~"},
      {"F6", "\x1b[17~", "\x1b[17;%~", "\x1b[17~", "\x1b[17;%~"},
      {"F7", "\x1b[18~", "\x1b[18;%~", "\x1b[18~", "\x1b[18;%~"},
      {"F8", "\x1b[19~", "\x1b[19;%~", "\x1b[19~", "\x1b[19;%~"},
      {"F9", "\x1b[20~", "\x1b[20;%~", "\x1b[20~", "\x1b[20;%~"},
      {"F10", "\x1b[21~", "\x1b[21;%~", "\x1b[21~", "\x1b[21;%~"},
      {"F11", "\x1b[23~", "\x1b[23;%~", "\x1b[23~", "\x1b[23;%~"},
      {"F12", "\x1b[24~", "\x1b[24;%~", "\x1b[24~", "\x1b[24;%~"},
  };
  // The form is taken by value because replace changes it in place. It must hold a percent sign,
  // or find returns npos and replace throws. "1;%A" with "5" becomes "1;5A".
  auto with = [](std::string form, const char* parameter) {
    return form.replace(form.find('%'), 1, parameter);
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Check({
        {r.kittyPlain, r.legacyPlain, "alone"},
        {with(r.kittyModified, "2"), with(r.legacyModified, "2"), "Shift"},
        {with(r.kittyModified, "3"), with(r.legacyModified, "3"), "Alt"},
        {with(r.kittyModified, "5"), with(r.legacyModified, "5"), "Ctrl"},
        {with(r.kittyModified, "6"), with(r.legacyModified, "6"), "Ctrl-Shift"},
        {with(r.kittyModified, "1:3"), "", "a release"},
    });
  }
}

// Alt puts ESC before whatever the key gives without it, so Alt-Shift-Tab is ESC followed by all
// of CSI Z. Shift and Ctrl do not change Enter's byte, but Ctrl turns Backspace's 7Fh into 08h.
TEST(ShellKeys, KeysWithControlBytes) {
  Check({
      {"\x1b[13u", "\r", "Enter"},
      {"\x1b[13;2u", "\r", "Shift-Enter"},
      {"\x1b[13;5u", "\r", "Ctrl-Enter"},
      {"\x1b[13;3u", "\x1b\r", "Alt-Enter"},
      {"\x1b[9u", "\t", "Tab"},
      {"\x1b[9;2u", "\x1b[Z", "Shift-Tab"},
      {"\x1b[9;6u", "\x1b[Z", "Ctrl-Shift-Tab"},
      {"\x1b[9;3u", "\x1b\t", "Alt-Tab"},
      {"\x1b[9;4u", "\x1b\x1b[Z", "Alt-Shift-Tab"},
      {"\x1b[127u", "\x7f", "Backspace is DEL"},
      {"\x1b[127;5u", "\x08", "Ctrl-Backspace is BS"},
      {"\x1b[127;3u", "\x1b\x7f", "Alt-Backspace"},
      {"\x1b[27u", "\x1b", "Esc"},
      {"\x1b[27;3u", "\x1b\x1b", "Alt-Esc"},
      {"\x1b[13;1:3u\x1b[9;1:3u\x1b[127;1:3u\x1b[27;1:3u", "", "their releases"},
      {"\x1b[57441;2u\x1b[57442;5u\x1b[57443;3u\x1b[57447;2u\x1b[57448;5u\x1b[57449;3u", "",
       "the modifiers alone"},
      {"\x1b[57441;1:3u\x1b[57449;1:3u", "", "their releases"},
  });
}

// Characters go out in UTF-8, 233 as C3 A9. Caps Lock is bit 64 of the modifiers, so 65 is Caps
// Lock alone, 66 adds Shift and 69 adds Ctrl. In the row 55:47 the shifted code in the report wins
// over the US layout, whose Shift-7 would be an ampersand.
TEST(ShellKeys, TextBeyondTheUsLayout) {
  Check({
      {"\x1b[233u", "\xc3\xa9", "e acute, which code page 437 has"},
      {"\x1b[8364u", "\xe2\x82\xac", "the euro sign, which it lacks"},
      {"\x1b[128512u", "\xf0\x9f\x98\x80", "a character beyond the first plane"},
      {"\x1b[233;3u", "\x1b\xc3\xa9", "Alt with it"},
      {"\x1b[233:201;2u", "\xc3\x89", "its capital, by the shifted key"},
      {"\x1b[55:47;2u", "/", "another layout's Shift-7"},
      {"\x1b[97;65u", "A", "Caps Lock makes a capital"},
      {"\x1b[97:65;66u", "a", "and Shift a small letter again"},
      {"\x1b[49;65u", "1", "Caps Lock leaves the digits"},
      {"\x1b[97;69u", "\x01", "Ctrl-A under Caps Lock"},
  });
}

// Num Lock is bit 128 of the modifiers, so 129 is Num Lock alone and a report without that bit
// comes with it off. The two application modes work apart from each other: the keypad's turns the
// operators and Enter into ESC O forms but leaves KP Left as CSI D, while KP Up follows the cursor
// keys' mode.
TEST(ShellKeys, Keypad) {
  const ShellKeyModes numeric{};
  const ShellKeyModes application{.keypadApplication = true};
  const ShellKeyModes cursorApplication{.cursorKeysApplication = true};
  // Num Lock on: the keys type as labelled, in either mode (xterm's default).
  for (const ShellKeyModes& modes : {numeric, application}) {
    Check(
        {
            {"\x1b[57399;129u", "0", "KP 0"},
            {"\x1b[57408;129u", "9", "KP 9"},
            {"\x1b[57409;129u", ".", "KP ."},
            {"\x1b[57410;129u", "/", "KP /"},
            {"\x1b[57411;129u", "*", "KP *"},
            {"\x1b[57412;129u", "-", "KP -"},
            {"\x1b[57413;129u", "+", "KP +"},
            {"\x1b[57414;129u", "\r", "KP Enter"},
        },
        modes);
  }
  // Num Lock off: the operators and Enter follow the keypad mode, the digits are cursor keys.
  Check({{"\x1b[57410u", "/", "KP / numeric"}, {"\x1b[57414u", "\r", "KP Enter numeric"}}, numeric);
  Check(
      {
          {"\x1b[57410u", "\x1bOo", "KP / application"},
          {"\x1b[57411u", "\x1bOj", "KP * application"},
          {"\x1b[57412u", "\x1bOm", "KP - application"},
          {"\x1b[57413u", "\x1bOk", "KP + application"},
          {"\x1b[57414u", "\x1bOM", "KP Enter application"},
          {"\x1b[57417u", "\x1b[D", "KP Left"},
          {"\x1b[57425u", "\x1b[2~", "KP Insert"},
          {"\x1b[57426;5u", "\x1b[3;5~", "Ctrl-KP Delete"},
      },
      application);
  Check({{"\x1b[57419u", "\x1bOA", "KP Up, cursor keys in application mode"}}, cursorApplication);
}

TEST(ShellKeys, CursorKeysApplicationMode) {
  // A modified key needs room for its parameter, which the ESC O form lacks, so Ctrl-Up stays CSI
  // 1;5A even in this mode.
  const ShellKeyModes modes{.cursorKeysApplication = true};
  Check(
      {
          {"\x1b[A", "\x1bOA", "Up"},
          {"\x1b[D", "\x1bOD", "Left"},
          {"\x1b[H", "\x1bOH", "Home"},
          {"\x1b[F", "\x1bOF", "End"},
          {"\x1b[1;5A", "\x1b[1;5A", "modified, the CSI form stays"},
          {"\x1b[P", "\x1bOP", "F1 is SS3 in both modes"},
          {"\x1b[5~", "\x1b[5~", "the editing keys do not change"},
      },
      modes);
}

// The shell pushed kitty flags itself: what it gets for each key.
TEST(ShellKeys, KittyReportsForAShellThatAskedForThem) {
  struct KittyCase {
    KeyEvent key;
    // The sum of the protocol's bits: 1 disambiguate, 2 event types, 4 alternate keys, 8 all keys
    // as reports, 16 associated text. So 10 is 8 with 2, 12 is 8 with 4, and 24 is 8 with 16.
    uint32_t flags;
    std::string bytes;
    const char* intent;
  };
  const KeyEvent a{.key = Key::A, .action = KeyAction::Press};
  const KeyEvent aUp{.key = Key::A, .action = KeyAction::Release};
  const KeyEvent ctrlA{.key = Key::A, .mods = {.ctrl = true}, .action = KeyAction::Press};
  const KeyEvent shiftA{.key = Key::A, .mods = {.shift = true}, .action = KeyAction::Press};
  const KeyEvent esc{.key = Key::Esc, .action = KeyAction::Press};
  const KeyEvent enter{.key = Key::Enter, .action = KeyAction::Press};
  const KeyEvent shiftEnter{.key = Key::Enter, .mods = {.shift = true}, .action = KeyAction::Press};
  const KeyEvent backspace{.key = Key::Backspace, .action = KeyAction::Press};
  const KeyEvent ctrlBackspace{.key = Key::Backspace, .mods = {.ctrl = true}, .action = KeyAction::Press};
  const KeyEvent altBackspaceUp{.key = Key::Backspace, .mods = {.alt = true}, .action = KeyAction::Release};
  const KeyEvent tab{.key = Key::Tab, .action = KeyAction::Press};
  const KeyEvent shiftTab{.key = Key::Tab, .mods = {.shift = true}, .action = KeyAction::Press};
  const KeyEvent ctrlTab{.key = Key::Tab, .mods = {.ctrl = true}, .action = KeyAction::Press};
  const KeyEvent up{.key = Key::Up, .action = KeyAction::Press};
  const KeyEvent ctrlUpUp{.key = Key::Up, .mods = {.ctrl = true}, .action = KeyAction::Release};
  const KeyEvent f3{.key = Key::F3, .action = KeyAction::Press};
  // The report for the press counts the key's own Shift although mods is empty here, giving
  // 57441;2, while the release gives 57441;1:3, with Shift no longer down.
  const KeyEvent lshift{.key = Key::LeftShift, .action = KeyAction::Press};
  const KeyEvent lshiftUp{.key = Key::LeftShift, .action = KeyAction::Release};
  // The keypad's 0 shares its Key with the main block's; the keypad flag is what makes it 57399,
  // and numLock is what adds 128 to its modifiers.
  const KeyEvent kp0{.key = Key::Digit0, .action = KeyAction::Press, .keypad = true, .numLock = true};
  // The keypad's star is held as the PC's Shift-8. That Shift is part of the key and was not
  // pressed by the user, so the report must leave it out.
  const KeyEvent kpStar{
      .key = Key::Digit8, .mods = {.shift = true}, .action = KeyAction::Press, .keypad = true};
  // A character without a Key of its own is carried by its code point, 20ACh being the 8364 of the
  // report.
  const KeyEvent euro{.key = Key::None, .action = KeyAction::Tap, .codepoint = 0x20AC};
  // Under flag 1 Enter, Tab and Backspace keep their legacy bytes while no modifier is held, and
  // flag 8 makes reports of them too. With associated text the third field is the code point of
  // what was typed; without modifiers the second stays empty but keeps its semicolon, as in
  // 97;;97.
  const std::vector<KittyCase> cases = {
      {a, 0, "a", "no flags: legacy"},
      {ctrlA, 0, "\x01", "no flags: legacy Ctrl-A"},
      {a, 1, "a", "disambiguate: text stays text"},
      {shiftA, 1, "A", "and a capital too"},
      {ctrlA, 1, "\x1b[97;5u", "but Ctrl-A is a report"},
      {esc, 1, "\x1b[27u", "and Esc"},
      {enter, 1, "\r", "Enter unmodified keeps its byte"},
      {shiftEnter, 1, "\x1b[13;2u", "Shift-Enter is told apart"},
      {backspace, 1, "\x7f", "Backspace unmodified keeps its byte"},
      {ctrlBackspace, 1, "\x1b[127;5u", "Ctrl-Backspace is told apart"},
      {ctrlBackspace, 0, "\x08", "but without flags is BS"},
      {altBackspaceUp, 3, "\x1b[127;3:3u", "Alt-Backspace's release with event types"},
      {tab, 1, "\t", "Tab unmodified keeps its byte"},
      {shiftTab, 1, "\x1b[9;2u", "Shift-Tab is a report, not CSI Z"},
      {ctrlTab, 1, "\x1b[9;5u", "Ctrl-Tab is told apart"},
      {up, 1, "\x1b[A", "Up"},
      {f3, 1, "\x1b[13~", "F3 as CSI 13 ~"},
      {lshift, 1, "", "no modifier alone without all keys"},
      {kp0, 1, "\x1b[57399;129u", "the keypad's own keys"},
      {kpStar, 1, "\x1b[57411u", "the keypad's * without the PC's Shift"},
      {aUp, 1, "", "no releases without event types"},
      {aUp, 3, "", "a text key's release needs all keys"},
      {ctrlUpUp, 3, "\x1b[1;5:3A", "a release with event types"},
      {a, 8, "\x1b[97u", "all keys: text as a report"},
      {aUp, 10, "\x1b[97;1:3u", "with its release"},
      {shiftA, 12, "\x1b[97:65;2u", "the shifted key with alternates"},
      {shiftA, 24, "\x1b[97;2;65u", "the text with associated text"},
      {a, 24, "\x1b[97;;97u", "the text of an unmodified key"},
      {enter, 8, "\x1b[13u", "Enter as a report"},
      {backspace, 8, "\x1b[127u", "Backspace as a report"},
      {tab, 8, "\x1b[9u", "Tab as a report"},
      {esc, 8, "\x1b[27u", "Esc as a report"},
      {lshift, 8, "\x1b[57441;2u", "left Shift down"},
      {lshiftUp, 10, "\x1b[57441;1:3u", "and up"},
      {euro, 8, "\x1b[8364u", "a character code page 437 lacks"},
      {euro, 1, "\xe2\x82\xac", "as text without all keys"},
  };
  for (const KittyCase& c : cases) {
    EXPECT_EQ(Visible(KittyKeyBytes(c.key, c.flags, {})), Visible(c.bytes)) << c.intent;
  }
}

}  // namespace
}  // namespace host
