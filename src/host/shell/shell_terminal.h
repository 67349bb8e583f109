#pragma once
#include <string>

#include "host/shell/shell_modes.h"
#include "host/terminal/terminal.h"

namespace host {

// The terminal as the host shares it with the user's shell, whose screen is the normal one
// (the terminal opened shared): the PC's screen is shown over the shell's only between
// ShowPcScreen and ShowShellScreen, and what the shell's programs left set is reset on every
// way out, in the order the terminal needs (key encodings first, then the alternate screen,
// then the cursor), and set again when the terminal is retaken after a suspend. The terminal
// is told all of it as guest modes.
class ShellTerminal {
 public:
  explicit ShellTerminal(Terminal& terminal) : terminal_(terminal) {}

  // As the terminal has been sent them: the shell's output that went out so far.
  void SetShellModes(const ShellModes& modes);
  // Shows the PC's screen on the alternate screen (entered first, with the keyboard protocol
  // pushed on its stack, unless the shell is on the alternate screen itself, as the shell's
  // modes last set say) with the cursor hidden, and gives the screen back to the shell: the
  // alternate screen is left when it was entered here (the terminal puts the shell's screen and
  // cursor back); otherwise the caller draws the shell's screen again.
  void ShowPcScreen();
  void ShowShellScreen();
  // The kitty protocol keeps a stack of its own on each screen: pushed again on the alternate
  // screen when the shell has just entered it.
  void PushKeyboardProtocolAgain();

  // What the terminal resets and sets again of the shell's modes, with the PC's screen shown
  // or not.
  static Terminal::GuestModes GuestModesOf(const ShellModes& modes, bool pcScreen);

 private:
  Terminal& terminal_;
  ShellModes modes_;
  bool pcScreen_ = false;
};

}  // namespace host
