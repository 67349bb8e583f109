#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace host {

// What the shell's programs have left set on the terminal that would outlast them there (a
// full-screen program ended by the end key or a signal leaves its alternate screen, mouse
// reports and key encodings in force), as the shell's output that went out so far set them.
struct ShellModes {
  static constexpr size_t MaxPrivateModes = 16;
  std::array<uint16_t, MaxPrivateModes> privateModes{};  // set; reset by CSI ? n l
  uint8_t privateModeCount = 0;
  static constexpr size_t KeyModifierResources = 8;
  // xterm's key modifier resources (CSI > n ; v m; modifyOtherKeys is 4): v, 0 when not set.
  std::array<uint8_t, KeyModifierResources> keyModifiers{};
  bool keypadApplication = false;  // ESC =, until ESC >
  uint16_t alternateScreen = 0;    // the mode the shell is on the alternate screen by (1047, 1049)
  bool cursorHidden = false;
  // The margins the shell set (CSI top ; bottom r; 0: none set, bottom 0: the last row) and
  // origin mode, which would move and cut the PC's screen: the host's own while it is shown.
  uint16_t marginTop = 0, marginBottom = 0;
  bool originMode = false;
  bool operator==(const ShellModes&) const = default;
};

}  // namespace host
