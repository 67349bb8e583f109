#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/shell_keys.h"

namespace host {

// The shell's output on its way to the real terminal: the modes it sets that the host must
// know (the kitty keyboard protocol's flags, the cursor keys' and the keypad's modes) are
// tracked, and those the host keeps for itself (the kitty protocol, bracketed paste, focus
// reports) never reach the terminal. Everything else passes byte for byte, in order. No I/O.
class ShellOutputFilter {
 public:
  struct Result {
    std::string toTerminal;  // the shell's output, less what the host keeps to itself
    std::string replies;     // answers the host gives the shell in the terminal's place
    bool terminalReset = false;  // RIS (ESC c) passed: the host must set its own modes again
    bool privateModes = false;   // a DEC private mode set or reset passed (which screen, the cursor)
  };

  // Appends to out. A sequence split across two calls is held until the next call (an empty
  // one will do) and no longer: what is still not complete then passes as it stands.
  void Filter(std::string_view shellOutput, Result& out);

  uint32_t KittyFlags() const;  // the shell's current kitty flags, on the screen it is on
  const ShellKeyModes& KeyModes() const { return keyModes_; }
  bool BracketedPaste() const { return bracketedPaste_; }  // the shell asked for CSI ? 2004 h
  bool FocusReports() const { return focusReports_; }      // the shell asked for CSI ? 1004 h
  bool AlternateScreen() const { return alternateScreen_; }

  // The kitty protocol's stack of flags, one per screen; a push onto a full one evicts the
  // oldest entry.
  static constexpr size_t KittyStackDepth = 8;

 private:
  struct KittyStack {
    std::array<uint32_t, KittyStackDepth> entries{};
    size_t depth = 0;
    uint32_t flags = 0;  // with nothing pushed
    uint32_t Current() const { return depth > 0 ? entries[depth - 1] : flags; }
    void Set(uint32_t value);
    void Push(uint32_t value);
    void Pop(uint32_t count);
  };

  // The length of the sequence at the start of in (ESC first), or 0 when it is not complete.
  size_t SequenceLength(std::string_view in) const;
  void Sequence(std::string_view sequence, Result& out);
  void Csi(std::string_view sequence, Result& out);
  void PrivateModes(std::string_view sequence, Result& out);
  void KittyKeyboard(std::string_view sequence, Result& out);
  KittyStack& Stack() { return alternateScreen_ ? alternateStack_ : mainStack_; }
  void Reset();

  std::string held_;          // the start of a sequence the last call ended in
  bool inString_ = false;     // inside an OSC, DCS, APC, PM or SOS string, which passes as it is
  ShellKeyModes keyModes_;
  bool bracketedPaste_ = false, savedBracketedPaste_ = false;
  bool focusReports_ = false, savedFocusReports_ = false;
  bool alternateScreen_ = false;
  KittyStack mainStack_, alternateStack_;
};

}  // namespace host
