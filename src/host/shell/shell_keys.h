#pragma once
#include <cstdint>
#include <string>

#include "host/keys/key_vocabulary.h"
#include "host/keys/scancodes.h"

namespace host {

// What the shell's output has set for the keys it is sent.
struct ShellKeyModes {
  bool cursorKeysApplication = false;  // DECCKM (CSI ? 1 h): ESC O A instead of CSI A
  bool keypadApplication = false;      // DECKPAM (ESC =) until DECKPNM (ESC >)
  bool operator==(const ShellKeyModes&) const = default;
};

// The bytes xterm sends by default for this key (a Press or Tap; a Release or a modifier key
// alone gives ""): text as UTF-8, Ctrl with a character as its control byte, Alt as an ESC
// prefix, cursor and editing keys with the ;m modifier parameter (CSI 1;5A), F1-F4 as SS3 P..S
// (CSI 1;mP with modifiers), F5-F12 as CSI 15~ .. CSI 24~, Backspace 7Fh (08h with Ctrl),
// Shift-Tab CSI Z, Enter CR, keypad keys as the keypad mode and Num Lock say.
std::string LegacyKeyBytes(const KeyEvent& e, const ShellKeyModes& modes);

// The kitty keyboard protocol's report of this key under the flags the shell pushed; legacy
// bytes where the protocol keeps them (flags 0, text keys without "all keys", Enter, Tab and
// Backspace unmodified without it). A repeat comes as a press: the decoder does not tell them
// apart.
std::string KittyKeyBytes(const KeyEvent& e, uint32_t flags, const ShellKeyModes& modes);

}  // namespace host
