/*
 * Checks the way from a character or key event to the bytes of scan code set 1. KeyForCharacter
 * and KeyForText turn a character into a KeyEvent, and ToScanCodes turns an event into groups of
 * bytes with pauses, reading and updating the ModifierState it is given so that a modifier already
 * held is not pressed again. Characters without a key go as Alt and their code on the keypad. The
 * last test plays those sequences through the BIOS's own decoder, so that both ends are held to
 * the same result.
 */
#include "host/keys/scancodes.h"

#include <gtest/gtest.h>

#include "platform/bios/bda.h"
#include "platform/bios/keyboard_tables.h"

namespace host {
namespace {

constexpr Modifiers Shift{.shift = true};
constexpr Modifiers Ctrl{.ctrl = true};
constexpr Modifiers Alt{.alt = true};
constexpr Modifiers CtrlAlt{.ctrl = true, .alt = true};

KeyEvent Tap(Key key, Modifiers mods = {}) {
  return {.key = key, .mods = mods};
}
KeyEvent Press(Key key, Modifiers mods = {}) {
  return {.key = key, .mods = mods, .action = KeyAction::Press};
}
KeyEvent Release(Key key, Modifiers mods = {}) {
  return {.key = key, .mods = mods, .action = KeyAction::Release};
}

ModifierState Holding(std::initializer_list<Key> keys) {
  ModifierState held;
  for (Key key : keys) held.Apply(key, true);
  return held;
}

TEST(ScanCodes, MakeAndBreakCodes) {
  struct Case {
    Key key;
    std::vector<uint8_t> make, breakCode;
    const char* intent;
  };
  // A break code is the make code with bit 7 set in its last byte: 1E becomes 9E, and E0 48
  // becomes E0 C8, where the prefix stays as it is.
  const std::vector<Case> cases = {
      {Key::Esc, {0x01}, {0x81}, "the first key of set 1"},
      {Key::A, {0x1E}, {0x9E}, "a letter: break is make with bit 7"},
      {Key::Digit0, {0x0B}, {0x8B}, "0 comes after 9 on the keyboard"},
      {Key::Backslash, {0x2B}, {0xAB}, "the key between left Shift's row and Z's"},
      {Key::F10, {0x44}, {0xC4}, "the last of the ten original function keys"},
      {Key::F11, {0x57}, {0xD7}, "F11 and F12 came later and sit apart"},
      {Key::F12, {0x58}, {0xD8}, "F12"},
      {Key::LeftCtrl, {0x1D}, {0x9D}, "left Ctrl"},
      {Key::RightCtrl, {0xE0, 0x1D}, {0xE0, 0x9D}, "right Ctrl is left Ctrl behind E0"},
      {Key::RightAlt, {0xE0, 0x38}, {0xE0, 0xB8}, "right Alt is left Alt behind E0"},
      {Key::RightShift, {0x36}, {0xB6}, "right Shift has a code of its own, no E0"},
      {Key::Up, {0xE0, 0x48}, {0xE0, 0xC8}, "grey Up"},
      {Key::Home, {0xE0, 0x47}, {0xE0, 0xC7}, "grey Home"},
      {Key::End, {0xE0, 0x4F}, {0xE0, 0xCF}, "grey End"},
      {Key::PageDown, {0xE0, 0x51}, {0xE0, 0xD1}, "grey PgDn"},
      {Key::Insert, {0xE0, 0x52}, {0xE0, 0xD2}, "grey Ins"},
      {Key::Delete, {0xE0, 0x53}, {0xE0, 0xD3}, "grey Del"},
      {Key::None, {}, {}, "no key, no bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeCode(c.key), c.make) << c.intent;
    EXPECT_EQ(BreakCode(c.key), c.breakCode) << c.intent;
  }
}

TEST(ScanCodes, CharactersOnTheUsLayout) {
  struct Case {
    char c;
    std::optional<KeyEvent> key;
    const char* intent;
  };
  // Shift comes as a modifier of the event, not as an event of its own, so ToScanCodes can leave
  // it out when Shift is already held. A char may be signed, so 0x82 may arrive as a negative
  // number and has to be refused all the same.
  const std::vector<Case> cases = {
      {'a', Tap(Key::A), "a lower-case letter needs no Shift"},
      {'Z', Tap(Key::Z, Shift), "an upper-case letter is typed with Shift"},
      {'1', Tap(Key::Digit1), "a digit"},
      {'!', Tap(Key::Digit1, Shift), "a shifted digit key"},
      {'@', Tap(Key::Digit2, Shift), "US layout: @ is on 2"},
      {'"', Tap(Key::Apostrophe, Shift), "US layout: the double quote is shifted '"},
      {'~', Tap(Key::Backquote, Shift), "the key left of 1"},
      {'|', Tap(Key::Backslash, Shift), "shifted backslash"},
      {' ', Tap(Key::Space), "space is the space bar"},
      {'\n', std::nullopt, "control codes have no character key"},
      {'\x7F', std::nullopt, "DEL is not a printable character"},
      {char(0x82), std::nullopt, "beyond ASCII no key types it"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyForCharacter(c.c), c.key) << c.intent;
}

TEST(ScanCodes, KeyEventsToPacedGroups) {
  struct Case {
    ModifierState held;
    KeyEvent event;
    std::vector<ScanStep> steps;
    // ToScanCodes changes the state it is given: the press or release of a modifier key moves it,
    // while modifiers pressed for the sake of one key leave it as it was.
    ModifierState heldAfter;
    const char* intent;
  };
  const ModifierState none;
  // Each group is its bytes and the pause in ticks after them. A plain key that needs no modifier
  // pressed gets 0; one that does gets 1 throughout, so the guest can see the modifier down before
  // the key and still down after it. Ctrl-Up with nothing held makes three groups: 1D, the key,
  // 9D. With either Ctrl held just the key remains, its pause 0. The keypad sequence stays one
  // group although it presses Alt itself.
  const std::vector<Case> cases = {
      {none, Tap(Key::A), {{{0x1E, 0x9E}, 0}}, none, "a plain key: make and break together, no pause"},
      {none,
       *KeyForCharacter('A'),
       {{{0x2A}, 1}, {{0x1E, 0x9E}, 1}, {{0xAA}, 1}},
       none,
       "an upper-case letter typed as text synthesises left Shift around it"},
      {none,
       *KeyForCharacter('?'),
       {{{0x2A}, 1}, {{0x35, 0xB5}, 1}, {{0xAA}, 1}},
       none,
       "a shifted symbol too"},
      {none,
       Tap(Key::Up, Ctrl),
       {{{0x1D}, 1}, {{0xE0, 0x48, 0xE0, 0xC8}, 1}, {{0x9D}, 1}},
       none,
       "Ctrl-Up: Ctrl held, the grey key with E0, Ctrl released, each a tick apart"},
      {none,
       Tap(Key::K, Alt),
       {{{0x38}, 1}, {{0x25, 0xA5}, 1}, {{0xB8}, 1}},
       none,
       "Alt-K from a terminal without modifier reports: Alt first, then the key"},
      {none,
       Tap(Key::Delete, CtrlAlt),
       {{{0x1D}, 1}, {{0x38}, 1}, {{0xE0, 0x53, 0xE0, 0xD3}, 1}, {{0xB8}, 1}, {{0x9D}, 1}},
       none,
       "two modifiers: pressed in turn, released in the reverse order"},
      {none, Tap(Key::Tab, Shift), {{{0x2A}, 1}, {{0x0F, 0x8F}, 1}, {{0xAA}, 1}}, none, "Shift-Tab"},
      {Holding({Key::LeftCtrl}),
       Tap(Key::Up, Ctrl),
       {{{0xE0, 0x48, 0xE0, 0xC8}, 0}},
       Holding({Key::LeftCtrl}),
       "Ctrl already held (a true press): nothing synthesised"},
      {Holding({Key::RightCtrl}),
       Tap(Key::Up, Ctrl),
       {{{0xE0, 0x48, 0xE0, 0xC8}, 0}},
       Holding({Key::RightCtrl}),
       "either Ctrl key satisfies a Ctrl modifier"},
      {Holding({Key::LeftCtrl}),
       Tap(Key::Up),
       {{{0xE0, 0x48, 0xE0, 0xC8}, 0}},
       Holding({Key::LeftCtrl}),
       "a held modifier the key does not name is left held"},
      {none,
       Press(Key::LeftShift),
       {{{0x2A}, 1}},
       Holding({Key::LeftShift}),
       "a modifier pressed alone: its make, and it is held from now on"},
      {Holding({Key::LeftShift}), Release(Key::LeftShift), {{{0xAA}, 1}}, none, "and released: its break"},
      {none,
       Press(Key::RightCtrl),
       {{{0xE0, 0x1D}, 1}},
       Holding({Key::RightCtrl}),
       "right Ctrl pressed alone"},
      {none,
       Tap(Key::RightAlt),
       {{{0xE0, 0x38}, 1}, {{0xE0, 0xB8}, 1}},
       none,
       "a modifier tapped: make and break, paced, held neither before nor after"},
      {none,
       Press(Key::A, Ctrl),
       {{{0x1D}, 1}, {{0x1E}, 1}, {{0x9D}, 1}},
       none,
       "a press alone: only the make code between the synthesised modifier codes"},
      {none,
       Release(Key::A, Ctrl),
       {{{0x9E}, 0}},
       none,
       "a release is its break code: the BIOS drops breaks whatever is held"},
      {none,
       KeyEvent{.key = Key::None, .text = 0x82},
       {{{0x38, 0x4F, 0xCF, 0x51, 0xD1, 0x52, 0xD2, 0xB8}, 0}},
       none,
       "a character no key types: Alt and its code on the keypad, one group without a pause"},
      {Holding({Key::LeftShift}),
       KeyEvent{.key = Key::None, .mods = Shift, .text = 0x9A},
       {{{0x38, 0x4F, 0xCF, 0x4C, 0xCC, 0x4B, 0xCB, 0xB8}, 0}},
       Holding({Key::LeftShift}),
       "a capital typed with Shift held: the Shift stays down, the BIOS takes the digits under it"},
      {Holding({Key::LeftAlt}),
       KeyEvent{.key = Key::None, .mods = Alt, .text = 0x81},
       {},
       Holding({Key::LeftAlt}),
       "with Alt held already the digits would join that Alt's code: nothing"},
      {Holding({Key::RightAlt}),
       KeyEvent{.key = Key::None, .text = 0x81},
       {},
       Holding({Key::RightAlt}),
       "nor under the right Alt"},
      {none,
       KeyEvent{.key = Key::None, .action = KeyAction::Release, .text = 0x81},
       {},
       none,
       "the release of a character's key types nothing again"},
      {none,
       KeyEvent{.key = Key::None, .action = KeyAction::Press, .text = 0x81},
       {{{0x38, 0x4F, 0xCF, 0x50, 0xD0, 0x49, 0xC9, 0xB8}, 0}},
       none,
       "its press types it"},
      {none,
       KeyEvent{.key = Key::None, .codepoint = U'\u20AC'},
       {},
       none,
       "a character code page 437 lacks gives nothing"},
  };
  for (const Case& c : cases) {
    // A copy, since the call below changes it and the table is const.
    ModifierState held = c.held;
    EXPECT_EQ(ToScanCodes(c.event, held), c.steps) << c.intent;
    EXPECT_EQ(held, c.heldAfter) << c.intent;
  }
}

// A character that code page 437 has is carried in text as its byte; one it lacks keeps its
// Unicode number in codepoint and gives no scan codes.
TEST(ScanCodes, CharactersBeyondAsciiAndTheirKeypadCodes) {
  struct Case {
    char32_t c;
    KeyEvent event;
    std::vector<uint8_t> bytes;  // what ToScanCodes sends, nothing held
    const char* intent;
  };
  // The digits are keypad keys: 7 8 9 at 47 to 49, 4 5 6 at 4B to 4D, 1 2 3 at 4F to 51 and 0 at
  // 52. Each make is followed by its break, with Alt's 38 and B8 around them all. For 0xE1,
  // decimal 225, that is 50 D0, 50 D0, 4C CC.
  const std::vector<Case> cases = {
      {U'\u00FC',
       {.text = 0x81},
       {0x38, 0x4F, 0xCF, 0x50, 0xD0, 0x49, 0xC9, 0xB8},
       "u with diaeresis: 1 2 9"},
      {U'\u00E9', {.text = 0x82}, {0x38, 0x4F, 0xCF, 0x51, 0xD1, 0x52, 0xD2, 0xB8}, "e acute: 1 3 0"},
      {U'\u00A3', {.text = 0x9C}, {0x38, 0x4F, 0xCF, 0x4C, 0xCC, 0x4D, 0xCD, 0xB8}, "the pound sign: 1 5 6"},
      {U'\u00DF', {.text = 0xE1}, {0x38, 0x50, 0xD0, 0x50, 0xD0, 0x4C, 0xCC, 0xB8}, "sharp s: 2 2 5"},
      {U'\u00F1', {.text = 0xA4}, {0x38, 0x4F, 0xCF, 0x4D, 0xCD, 0x4B, 0xCB, 0xB8}, "n with tilde: 1 6 4"},
      {U'\u00F4', {.text = 0x93}, {0x38, 0x4F, 0xCF, 0x4B, 0xCB, 0x47, 0xC7, 0xB8}, "o circumflex: 1 4 7"},
      {U'\u00C7', {.text = 0x80}, {0x38, 0x4F, 0xCF, 0x50, 0xD0, 0x48, 0xC8, 0xB8}, "C cedilla: 1 2 8"},
      {U'\u00A0', {.text = 0xFF}, {0x38, 0x50, 0xD0, 0x4C, 0xCC, 0x4C, 0xCC, 0xB8}, "no-break space: 2 5 5"},
      {U'\u20AC', {.codepoint = U'\u20AC'}, {}, "the euro sign: code page 437 has none"},
      {U'\u0100', {.codepoint = U'\u0100'}, {}, "A with macron: none either"},
  };
  for (const Case& c : cases) {
    KeyEvent e = KeyForText(c.c);
    EXPECT_EQ(e, c.event) << c.intent;
    // LacksCode must agree with ToScanCodes: true for the rows that send no bytes and false for
    // the others.
    EXPECT_EQ(LacksCode(e), c.bytes.empty()) << c.intent;
    ModifierState held;
    std::vector<ScanStep> steps = ToScanCodes(e, held);
    // The sequence is one group, so the first step holds all its bytes. The test for empty comes
    // first because indexing an empty vector is undefined.
    EXPECT_EQ(steps.empty() ? std::vector<uint8_t>{} : steps[0].bytes, c.bytes) << c.intent;
  }
}

TEST(ScanCodes, EveryKeypadCodeIsTheByteTheBiosStores) {
  // The host's sequence for each code, through the BIOS's decoder: the word it stores is the
  // code with scan code 0, and the keyboard's state is as it was.
  for (int code = 1; code <= 0xFF; ++code) {
    // Each code starts from a fresh state of an enhanced keyboard, so nothing left by the one
    // before can mix in. Codes begin at 1 because the BIOS takes a keypad total of 0 as no code
    // typed.
    bios::keyboard::KeyboardState state{.flags3 = bios::bda::kbd3::Enhanced};
    const bios::keyboard::KeyboardState before = state;
    // A list rather than one value, so that a digit storing a key of its own would show as an
    // extra word.
    std::vector<uint16_t> stored;
    // Each byte is decoded from the state the previous one left, which is how the digits add up:
    // 1, then 1 * 10 + 2 = 12, then 12 * 10 + 9 = 129, or 0x81, stored when Alt comes up.
    for (uint8_t byte : AltKeypadBytes(uint8_t(code))) {
      bios::keyboard::KeyboardStep step = bios::keyboard::DecodeScanByte(state, byte);
      state = step.state;
      if (step.action == bios::keyboard::KeyAction::Store) stored.push_back(step.key);
    }
    EXPECT_EQ(stored, std::vector<uint16_t>{uint16_t(code)}) << code;
    // The keypad total must be cleared and Alt up again, or the next key would be read under them.
    EXPECT_EQ(state, before) << code;
  }
}

}  // namespace
}  // namespace host
