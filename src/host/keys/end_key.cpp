#include "host/keys/end_key.h"

namespace host {

bool IsCtrlBackslash(const KeyEvent& e) {
  return e.key == Key::Backslash && e.mods == Modifiers{.ctrl = true} && e.action != KeyAction::Release &&
         !e.pasted;
}

bool EndKey::Ends(const DecodedInput& input, uint64_t nowMs) {
  if (!afterSubstitute_) {
    for (const KeyEvent& e : input.keys) {
      if (IsCtrlBackslash(e)) return true;
    }
    return false;
  }
  if (input.substituted) {
    substituteAt_ = nowMs;
    return false;
  }
  if (input.kind == DecodedInput::Kind::Paste) substituteAt_.reset();
  for (const KeyEvent& e : input.keys) {
    if (IsCtrlBackslash(e)) {
      bool paired = substituteAt_ && nowMs - *substituteAt_ <= PairWindowMs;
      substituteAt_.reset();
      if (paired) return true;
      continue;
    }
    // A modifier going down or up, or a key coming up (the substitute key's own release in
    // the kitty protocol), is no key typed between the two.
    if (!IsModifier(e.key) && e.action != KeyAction::Release) substituteAt_.reset();
  }
  return false;
}

}  // namespace host
