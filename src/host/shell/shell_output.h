#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/shell/shell_keys.h"
#include "host/shell/shell_modes.h"

namespace host {

// The shell's output on its way to the real terminal (and the screen model, which is fed the
// same bytes): the modes it sets that the host must know (the kitty keyboard protocol's flags,
// the cursor keys' and the keypad's modes, which screen is shown) are tracked, and those the
// host keeps for itself (the kitty protocol, bracketed paste, focus reports, meta sends escape,
// and what would change how the terminal reads or answers: its character coding, 8-bit
// controls) never reach the terminal. No I/O.
//
// The output is parsed as a terminal parses it: a C0 control inside a sequence is carried out
// where it stands and the sequence goes on, CAN and SUB cancel it, ESC starts another, and a
// C1 control (U+0080..U+009F in UTF-8) acts anywhere, as in VTE. Terminals differ wherever the
// bytes are not plain (xterm and kitty ignore C1 in UTF-8 and libvterm prints it, xterm reads
// Latin-1 letters inside a sequence as their ASCII halves, kitty ends a string only at BEL or
// ST, libvterm carries out C0 inside strings), so what goes out is in the one form they all
// read alike: each C0 carried out inside a sequence goes first, then the sequence whole and
// with its numbers written plainly (a sequence cancelled or broken goes nowhere); C1 controls
// in their 7-bit ESC forms; strings closed by ST and holding text only; text as well-formed
// UTF-8, whatever was not (a raw 8-bit C1 among it) as U+FFFD, except bytes FEh and FFh, which
// no decoder takes as part of a character; and nothing libvterm (0.1) would take otherwise,
// could not hold or would loop on (ESC ( [ as a CSI, more than 16 parameters, REP, which goes
// out as the characters it repeats). Everything else passes in order, as it came.
class ShellOutputFilter {
 public:
  struct Result {
    std::string toTerminal;  // the shell's output, less what the host keeps to itself
    std::string replies;     // answers the host gives the shell in the terminal's place
    // RIS (ESC c) or DECSTR (CSI ! p, which kitty takes to clear its keyboard flags, paste
    // and focus modes) passed: the host must set its own modes again.
    bool terminalReset = false;
    // A mode that the screen model follows on either screen may have changed: a DEC private
    // mode (which screen, the cursor, origin mode), the margins, the saved cursor, a reset.
    bool privateModes = false;
    // Where in toTerminal the shell went from the normal screen to the alternate one (npos:
    // it did not), and where each cursor position query it made (CSI 6 n) stands: the
    // terminal answers them in order.
    size_t alternateAt = std::string::npos;
    std::vector<size_t> positionQueries;
  };

  // Appends to out. A sequence or character cut off by the end of this output waits for the
  // rest in the next call, as the terminal would; a string passes as it comes.
  void Filter(std::string_view shellOutput, Result& out);

  uint32_t KittyFlags() const;  // the shell's current kitty flags, on the screen it is on
  const ShellKeyModes& KeyModes() const { return keyModes_; }
  bool BracketedPaste() const { return bracketedPaste_; }  // the shell asked for CSI ? 2004 h
  bool FocusReports() const { return focusReports_; }      // the shell asked for CSI ? 1004 h
  bool AlternateScreen() const { return alternateScreen_; }
  // What the output so far has left set on the terminal that would outlast the shell there.
  ShellModes ModesLeft() const;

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

  // Where the parser stands, as a terminal's would.
  enum class State {
    Ground,
    Escape,        // ESC and intermediates so far, in sequence_
    Csi,           // ESC [ and what follows so far, in sequence_
    Ignore,        // the rest of a sequence that goes nowhere, up to its final byte
    String,        // inside an OSC, DCS, SOS, PM or APC string, which passes as it comes
    StringEscape,  // an ESC inside a string: ST, or the string's end and another sequence
  };

  // A control sequence taken apart: ESC [ leader fields intermediates final.
  struct Csi {
    struct Field {
      bool empty = true;
      bool oversize = false;  // past what terminals read alike
      uint32_t value = 0;
    };
    char leader = 0;
    std::vector<Field> fields;
    std::string separators;  // separators[i] stands between fields[i] and fields[i + 1]
    std::string_view intermediates;
    char final = 0;
    bool oversize = false;      // a field is
    bool leadingZeros = false;  // a number is written with them

    void Parse(std::string_view sequence);
    bool Plain() const { return leader == 0 && intermediates.empty(); }
    uint32_t Number(size_t index, uint32_t fallback) const;
    bool Joined(size_t index) const;
    // Appends the sequence over fields [from, to), its numbers written plainly.
    void Write(size_t from, size_t to, std::string& out) const;
  };

  void Decode(uint8_t byte, Result& out);
  // One character of the output, decoded: its code point (U+FFFD for what was not UTF-8) and
  // the bytes that stand for it in what goes out.
  void Character(char32_t c, std::string_view bytes, Result& out);
  void C1Control(char32_t c, Result& out);
  void InSequence(char32_t c, std::string_view bytes, Result& out);
  void InString(char32_t c, std::string_view bytes, Result& out);
  void LastCharacter(std::string_view bytes);
  void Begin();    // an ESC: a new sequence, whatever was under way
  void Abandon();  // the sequence under way goes nowhere
  void CloseString(Result& out);
  void EscapeSequence(Result& out);
  void ControlSequence(Result& out);
  void ControlSequence(const Csi& csi, Result& out);
  void PrivateModes(const Csi& csi, Result& out);
  void KittyKeyboard(const Csi& csi, Result& out);
  void Sgr(const Csi& csi, Result& out);
  KittyStack& Stack() { return alternateScreen_ ? alternateStack_ : mainStack_; }
  void SwitchScreen(bool alternate, uint32_t mode);
  void KeyModifiers(const Csi& csi);
  void PrivateMode(char final, uint32_t mode, Result& out);
  void CursorRestored(Result& out);
  void SoftReset(Result& out);
  void Reset();

  State state_ = State::Ground;
  std::string sequence_;       // the sequence under way, without the C0 controls carried out in it
  std::string lastCharacter_;  // the graphic character just passed on the ground, if it was the last
  Csi csi_;                    // the last one taken apart, kept for its buffers
  char ignoreFrom_ = 0;        // in Ignore: the lowest byte that ends it
  char stringKind_ = 0;        // in a string: the final of its introducer (] P X ^ _)
  // A UTF-8 character begun and not yet complete: its bytes, how many it takes, and the range
  // its next byte must be in.
  std::array<char, 4> utf8_{};
  uint8_t utf8Have_ = 0, utf8Need_ = 0;
  uint8_t utf8Low_ = 0x80, utf8High_ = 0xBF;

  ShellKeyModes keyModes_;
  bool bracketedPaste_ = false, savedBracketedPaste_ = false;
  bool focusReports_ = false, savedFocusReports_ = false;
  bool alternateScreen_ = false;
  uint16_t screenMode_ = 0;                    // the mode that entered the alternate screen, as it went out
  uint16_t marginTop_ = 0, marginBottom_ = 0;  // as the last DECSTBM gave them; 0: none
  bool originMode_ = false;
  bool cursorVisible_ = true;
  // The modes of ModesLeft's that reach the terminal (the mouse's reports, reverse video), set
  // and as CSI ? Pm s saved them, and xterm's key modifier resources.
  static constexpr size_t LeftModeCount = 11;
  std::array<bool, LeftModeCount> modesSet_{}, savedModesSet_{};
  std::array<uint8_t, ShellModes::KeyModifierResources> keyModifiers_{};
  bool restoredVisible_ = false;  // what libvterm would bring back with its saved cursor
  // What the shell has changed since the last reset that a soft reset resets in terminals but
  // not in libvterm (0.1).
  struct Changed {
    bool pen = false, insertMode = false, cursorHidden = false, margins = false;
  } changed_;
  // What CSI ? Pm s saved of the modes the host follows: the screens (47, 1047, 1049), the
  // cursor's visibility, the cursor keys' and the keypad's modes.
  struct SavedModes {
    std::array<bool, 3> screens{};
    bool cursorVisible = true;
    ShellKeyModes keyModes;
  } saved_;
  KittyStack mainStack_, alternateStack_;
};

}  // namespace host
