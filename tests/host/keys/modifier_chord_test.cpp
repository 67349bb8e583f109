// Over the shell, in a terminal that reports modifiers alone: a chord of modifiers reaches the
// machine, whole, only once every modifier is up with nothing in between; a key, a paste, text
// or a focus change that comes into it makes it the shell's. And the keys the machine is given
// never press a modifier while another is down, but within such a chord.
#include "host/keys/modifier_chord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

using Route = ModifierChord::Route;

// These are kitty keyboard reports: the key's number, then 1 plus the modifier bits (Shift 1, Alt
// 2, Ctrl 4), then :3 for a release. Ctrl down gives 1 + 4 = 5, and Shift down while Ctrl is held
// gives 1 + 1 + 4 = 6.
constexpr const char* CtrlDown = "\x1b[57442;5u";
constexpr const char* CtrlUp = "\x1b[57442;1:3u";
constexpr const char* ShiftDown = "\x1b[57441;6u";
// The modifier field tells what is still down after the release: 5 here means Ctrl is held, while
// ShiftUpAlone has 1, nothing held. A test must pick the one that fits its order of releases.
constexpr const char* ShiftUp = "\x1b[57441;5:3u";
constexpr const char* ShiftUpAlone = "\x1b[57441;1:3u";
constexpr const char* AltDown = "\x1b[57443;3u";
constexpr const char* AltUp = "\x1b[57443;1:3u";

// One routed piece as a word: where it goes, then its keys (or what it is).
std::string Word(const ModifierChord::Routed& r) {
  std::string out = r.route == Route::Chord ? "chord" : r.route == Route::ShellOnly ? "shell" : "typed";
  out += ':';
  // A paste and a reply end here, without a list of keys. A focus-out goes on to the loop, because
  // it carries the releases of the modifiers that were down.
  switch (r.input.kind) {
    case DecodedInput::Kind::Paste: return out + "paste";
    case DecodedInput::Kind::FocusOut: out += "focus-out"; break;
    case DecodedInput::Kind::HostReply: return out + "reply";
    default: break;
  }
  for (size_t i = 0; i < r.input.keys.size(); ++i) out += (i ? "," : "") + ToString(r.input.keys[i]);
  return out;
}

// Each report read on its own, as a terminal sends a key; what each read lets through, the
// reads apart by " | ".
std::string Routes(const std::vector<std::string>& reports) {
  KeyDecoder decoder;
  // The terminal's answer that keyboard flags 15 are on (1 + 2 + 4 + 8), among them release
  // reports and modifiers as keys of their own. Its result is dropped, so it adds nothing to the
  // log.
  decoder.Feed("\x1b[?15u", 0);
  ModifierChord chord;
  std::string log;
  for (size_t i = 0; i < reports.size(); ++i) {
    // The bar is written whether or not the read before it let anything through, so four reports
    // give three bars: three silent reads and then a chord make " | | | chord:...".
    if (i > 0) log += " |";
    for (const DecodedInput& piece : decoder.FeedInput(reports[i], 0)) {
      // One piece can come back as several: the modifiers held back so far, then the piece that
      // ended the wait. The log keeps that order.
      for (const ModifierChord::Routed& r : chord.Take(piece)) log += " " + Word(r);
    }
  }
  return log;
}

TEST(ModifierChord, AChordIsTheMachinesOnlyWhenReleasedWithNothingBetween) {
  struct Case {
    std::vector<std::string> reports;
    std::string routes;
    const char* intent;
  };
  // Two modifiers held back when a key, paste, text or focus loss arrives go to the shell alone,
  // and the newcomer is typed, as are the later releases. A single modifier is typed along with
  // its key. In the substitute-key case (93 is the character code of ]) the real Ctrl is typed
  // first, the chord's four keys come as one piece, and the release of ] carries no keys.
  const std::vector<Case> cases = {
      {{CtrlDown, ShiftDown, ShiftUp, CtrlUp},
       " | | | chord:+LCTRL chord:+LSHIFT chord:-LSHIFT chord:-LCTRL",
       "Ctrl held, then left Shift, both up: the hot key, given whole once it is"},
      {{CtrlDown, ShiftDown, CtrlUp, ShiftUpAlone},
       " | | | chord:+LCTRL chord:+LSHIFT chord:-LCTRL chord:-LSHIFT",
       "released in any order"},
      {{ShiftDown, ShiftUpAlone}, " | chord:+LSHIFT chord:-LSHIFT", "one modifier tapped alone"},
      {{CtrlDown, ShiftDown, "\x1b[200~clip\x1b[201~", ShiftUp, CtrlUp},
       " | | shell:+LCTRL shell:+LSHIFT typed:paste | typed:-LSHIFT | typed:-LCTRL",
       "Ctrl+Shift+V, kitty's paste: the terminal sends the paste instead of V"},
      {{CtrlDown, ShiftDown, "\x1b[116;6u", "\x1b[116;6:3u", ShiftUp, CtrlUp},
       " | | shell:+LCTRL shell:+LSHIFT typed:+CTRL-SHIFT-T | typed:-CTRL-SHIFT-T | typed:-LSHIFT | "
       "typed:-LCTRL",
       "a key pressed under the chord: a shortcut of the shell's programs"},
      {{CtrlDown, ShiftDown, "\x1b[0;;8364u"},
       " | | shell:+LCTRL shell:+LSHIFT typed:",
       "text typed under it (an input method's commit)"},
      {{CtrlDown, ShiftDown, "\x1b[O"},
       " | | shell:+LCTRL shell:+LSHIFT typed:focus-out-LSHIFT,-LCTRL",
       "the terminal losing the focus under it"},
      {{AltDown, "\x1b[109;3u", "\x1b[109;3:3u", AltUp},
       " | typed:+LALT typed:+ALT-M | typed:-ALT-M | typed:-LALT",
       "one modifier and a key: as typed, since the key may be a hot key of its own (Alt+M)"},
      {{CtrlDown, "\x1b[118;5u", ShiftDown, ShiftUp, CtrlUp},
       " | typed:+LCTRL typed:+CTRL-V | typed:+LSHIFT | typed:-LSHIFT | typed:-LCTRL",
       "a modifier pressed while another is still down after a key: no chord begins"},
      {{CtrlDown, "\x1b[93;5u", "\x1b[93;5:3u", CtrlUp},
       " | typed:+LCTRL chord:+LCTRL,+LSHIFT,-LSHIFT,-LCTRL | typed: | typed:-LCTRL",
       "the substitute key under a Ctrl held for real: its chord goes whole"},
      {{CtrlDown, "\x1b[?15u", ShiftDown, ShiftUp, CtrlUp},
       " | typed:reply | | | chord:+LCTRL chord:+LSHIFT chord:-LSHIFT chord:-LCTRL",
       "the terminal's answer to the host comes between nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(Routes(c.reports), c.routes) << c.intent;
}

TEST(ModifierChord, APopUpTakesTheKeyboardFromAChordHeldBack) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[?15u", 0);
  ModifierChord chord;
  auto take = [&](const char* report) {
    std::string log;
    for (const DecodedInput& piece : decoder.FeedInput(report, 0)) {
      for (const ModifierChord::Routed& r : chord.Take(piece)) log += " " + Word(r);
    }
    return log;
  };
  auto observe = [&](const char* report) {
    // Observe gives nothing back to route, yet the chord still learns from it which modifiers go
    // down and up.
    for (const DecodedInput& piece : decoder.FeedInput(report, 0)) chord.Observe(piece);
  };
  EXPECT_EQ(take(CtrlDown), "");
  EXPECT_TRUE(chord.Holding());
  observe(ShiftDown);  // the pop-up came up meanwhile
  EXPECT_FALSE(chord.Holding()) << "what was held back goes nowhere";
  // The releases have to be observed as well: a new chord begins once both modifiers are known to
  // be up.
  observe(ShiftUp);
  observe(CtrlUp);
  EXPECT_EQ(take(CtrlDown), "") << "with every modifier up, a new chord begins";
  EXPECT_EQ(take(CtrlUp), " chord:+LCTRL chord:-LCTRL");
}

TEST(ModifierChord, TheMachineIsNeverGivenAModifierDownOverAnotherButInAChord) {
  const ModifierState nothing{};
  const ModifierState ctrl{.leftCtrl = true};
  const ModifierState shift{.leftShift = true};
  auto key = [](Key k, Modifiers mods = {}, KeyAction action = KeyAction::Tap) {
    return KeyEvent{.key = k, .mods = mods, .action = action};
  };
  struct Case {
    KeyEvent e;
    ModifierState held;
    // True when the event is part of a chord released whole, the one case where a modifier may go
    // down over another.
    bool chord;
    bool taken;
    const char* intent;
  };
  // The answer turns on the modifiers that would still have to be pressed. Ctrl-A with Ctrl down
  // needs none and is taken; Ctrl-C with nothing down needs one; Ctrl-Shift-Up needs two, so the
  // second would go down over the first and it is refused. A character sent by its code needs Alt,
  // which is why Shift or Ctrl already down rules it out.
  const std::vector<Case> cases = {
      {key(Key::A), nothing, false, true, "a plain key"},
      {key(Key::C, {.ctrl = true}), nothing, false, true, "Ctrl-C: one modifier goes down alone"},
      {key(Key::A, {.ctrl = true}), ctrl, false, true, "Ctrl-A with Ctrl down already"},
      {key(Key::Up, {.shift = true, .ctrl = true}), nothing, false, false,
       "Ctrl-Shift-Up: Shift would go down over Ctrl"},
      {key(Key::Delete, {.ctrl = true, .alt = true}), nothing, false, false,
       "Ctrl-Alt-Del goes to the shell alone"},
      {key(Key::A, {.shift = true}), ctrl, false, false, "Shift-A while Ctrl is down"},
      {key(Key::LeftCtrl, {}, KeyAction::Press), nothing, false, true, "the first modifier of a chord"},
      {key(Key::LeftShift, {}, KeyAction::Press), ctrl, false, false,
       "left Shift over Ctrl: the hot key's making"},
      {key(Key::LeftShift, {}, KeyAction::Press), ctrl, true, true, "which a chord released whole may do"},
      {key(Key::LeftShift, {}, KeyAction::Release), shift, false, true,
       "a modifier the machine has down comes up"},
      {key(Key::LeftShift, {}, KeyAction::Release), nothing, false, false, "one it never had down does not"},
      {key(Key::A, {.shift = true, .ctrl = true}, KeyAction::Release), nothing, false, true,
       "a key's release"},
      {KeyEvent{.text = 0x81}, nothing, false, true, "a character beyond ASCII: its Alt goes down alone"},
      {KeyEvent{.text = 0x81}, shift, false, false, "but not over Shift"},
      {KeyEvent{.text = 0x81}, ctrl, false, false, "nor over Ctrl, where it would be Ctrl then Alt"},
      {KeyEvent{.action = KeyAction::Release, .text = 0x81}, nothing, false, false,
       "its release sends nothing, so the machine is not given it"},
      {KeyEvent{.codepoint = U'\u20AC'}, nothing, false, false,
       "a character code page 437 lacks is the shell's"},
  };
  for (const Case& c : cases) EXPECT_EQ(MachineTakes(c.e, c.held, c.chord), c.taken) << c.intent;
}

}  // namespace
}  // namespace host
