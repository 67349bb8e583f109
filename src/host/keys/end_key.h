#pragma once
#include <cstdint>
#include <optional>

#include "host/keys/key_decoder.h"

namespace host {

// The host's own key that ends the session at once, read from the terminal's input before the
// machine or the shell is given any of it, so that it works whatever the machine is doing. In
// a session of its own it is Ctrl-\ (the byte 1Ch, or the kitty protocol's report). Over the
// user's shell Ctrl-\ is the shell's (it quits the job that runs), so there the end key is the
// substitute key (Ctrl-] by default) followed by Ctrl-\ within PairWindowMs, with no other key
// between: the substitute key never reaches the shell, so the pair takes nothing from it.
class EndKey {
 public:
  static constexpr uint64_t PairWindowMs = 2000;

  explicit EndKey(bool afterSubstitute = false) : afterSubstitute_(afterSubstitute) {}

  // One piece of the terminal's input, read at nowMs (a monotonic clock in milliseconds):
  // whether it ends the session.
  bool Ends(const DecodedInput& input, uint64_t nowMs);

 private:
  bool afterSubstitute_;
  std::optional<uint64_t> substituteAt_;  // the substitute key, with no key typed since
};

// Ctrl-\ typed, not pasted.
bool IsCtrlBackslash(const KeyEvent& e);

}  // namespace host
