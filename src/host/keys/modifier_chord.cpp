#include "host/keys/modifier_chord.h"

#include <algorithm>
#include <utility>

namespace host {
namespace {

// A piece of modifiers alone: presses and releases of Ctrl, Alt and Shift, and no other key.
bool ModifiersAlone(const DecodedInput& in) {
  if (in.kind != DecodedInput::Kind::Keys || in.substituted || in.keys.empty()) return false;
  return std::all_of(in.keys.begin(), in.keys.end(), [](const KeyEvent& e) { return IsModifier(e.key); });
}

bool PressesOne(const DecodedInput& in) {
  return std::any_of(in.keys.begin(), in.keys.end(),
                     [](const KeyEvent& e) { return e.action != KeyAction::Release; });
}

// One modifier pressed and nothing more: no hot key is made of that alone, and the keys it
// shifts may be one (Alt+M).
bool OnePress(const std::vector<DecodedInput>& held) {
  return held.size() == 1 && held[0].keys.size() == 1 && held[0].keys[0].action == KeyAction::Press;
}

}  // namespace

std::vector<ModifierChord::Routed> ModifierChord::Take(const DecodedInput& input) {
  std::vector<Routed> out;
  const Route own = input.substituted ? Route::Chord : Route::AsTyped;
  // The host's own answers stand between nothing: they go nowhere.
  if (input.kind == DecodedInput::Kind::HostReply) {
    out.push_back({input, Route::AsTyped});
    return out;
  }
  bool alone = ModifiersAlone(input);
  if (held_.empty() && !(alone && !down_.Any() && PressesOne(input))) {
    Track(input);
    out.push_back({input, own});
    return out;
  }
  if (alone) {
    held_.push_back(input);
    Track(input);
    if (!down_.Any()) {
      for (DecodedInput& piece : std::exchange(held_, {})) out.push_back({std::move(piece), Route::Chord});
    }
    return out;
  }
  // Something came into the chord: it is not the hot key.
  Route heldRoute = OnePress(held_) ? Route::AsTyped : Route::ShellOnly;
  for (DecodedInput& piece : std::exchange(held_, {})) out.push_back({std::move(piece), heldRoute});
  Track(input);
  out.push_back({input, own});
  return out;
}

void ModifierChord::Observe(const DecodedInput& input) {
  held_.clear();
  Track(input);
}

// The substitute key's chord is the host's, not the keyboard's: a Ctrl held down for real
// stays down under it.
void ModifierChord::Track(const DecodedInput& input) {
  if (input.substituted) return;
  for (const KeyEvent& e : input.keys) {
    if (IsModifier(e.key) && e.action != KeyAction::Tap) down_.Apply(e.key, e.action == KeyAction::Press);
  }
}

bool MachineTakes(const KeyEvent& e, const ModifierState& held, bool chord) {
  if (chord) return true;
  if (IsModifier(e.key)) {
    if (e.action == KeyAction::Release) return held.IsDown(e.key);
    ModifierState others = held;
    others.Apply(e.key, false);
    return !others.Any();
  }
  // A character typed as Alt and keypad digits brings its own Alt, which, like a modifier, may go
  // down only while nothing else is; one that gives no scan codes is not taken at all.
  if (e.key == Key::None) return e.text != 0 && e.action != KeyAction::Release && !held.Any();
  if (e.action == KeyAction::Release) return true;
  // The modifiers a key needs and the machine lacks go down one after another before it.
  int missing =
      int(e.mods.ctrl && !held.Ctrl()) + int(e.mods.alt && !held.Alt()) + int(e.mods.shift && !held.Shift());
  return missing == 0 || (missing == 1 && !held.Any());
}

}  // namespace host
