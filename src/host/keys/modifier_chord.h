#pragma once
#include <cstdint>
#include <vector>

#include "host/keys/key_decoder.h"
#include "host/keys/scancodes.h"

namespace host {

// Over the user's shell, in a terminal that reports modifiers pressed alone (the kitty
// protocol): when the machine sees a chord of modifiers. A hot key of modifiers alone (Ctrl
// held, then left Shift) is one only when every modifier is up again with no other key, paste
// or text in between; the same modifiers with a key pressed before they are up are a shortcut
// of the terminal or of a program in the shell (Ctrl+Shift+V, kitty's paste), which must not
// pop MORVEL up. So a chord is held back from the machine and the shell alike until it is
// known to be the one or the other. The stand-in that reads the machine's keys never looks at
// the shift state, so the resident kernel sees the same scan codes, a moment later. No I/O.
class ModifierChord {
 public:
  enum class Route : uint8_t {
    AsTyped,    // to the machine as far as MachineTakes allows, and then to the shell
    Chord,      // a chord of modifiers alone, released with nothing in between, or the
                // substitute key's: the machine is given it whole, since it may be a hot key
    ShellOnly,  // a chord that something came into: the shell's alone
  };
  struct Routed {
    DecodedInput input;
    Route route;
  };

  // The next piece of the terminal's input while the shell has the terminal: the pieces
  // decided by it, in the order they came.
  std::vector<Routed> Take(const DecodedInput& input);
  // A piece that went to a pop-up instead: the modifiers it presses and releases are followed,
  // and a chord held back is dropped (the pop-up has the keyboard now).
  void Observe(const DecodedInput& input);
  bool Holding() const { return !held_.empty(); }

 private:
  void Track(const DecodedInput& input);

  std::vector<DecodedInput> held_;
  ModifierState down_;  // the modifiers the terminal reported down, held back or not
};

// Whether the machine is given a key over the shell, where it holds `held` down. A modifier
// going down while another is down is what a hot key of modifiers alone is made of, so the
// machine sees one only within a chord (ModifierChord::Route::Chord); that holds for the
// modifiers pressed around a key that needs them too (Ctrl-Shift-Up, Ctrl-Alt-Del, which then
// goes to the shell alone). A modifier's release is given only when the machine has it down.
// A character of code page 437 beyond ASCII is given as Alt and keypad digits while no modifier
// is down; one code page 437 lacks is the shell's alone.
bool MachineTakes(const KeyEvent& e, const ModifierState& held, bool chord);

}  // namespace host
