#pragma once

// The control sequences the host writes to the terminal (and the few it writes to the shell
// for the terminal), each named once: fixed ones as constants, the ones that carry numbers as
// builders that append to the caller's buffer, so that a frame is built in one string with no
// temporary per cell. A signal handler, which may not allocate, writes the fixed ones and the
// introducers with numbers of its own.

#include <array>
#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace host::escape {

// Introducers: CSI, and CSI with the private leaders '?' (DEC private modes, kitty's report)
// and '>' (xterm's key modifiers, kitty's push).
inline constexpr std::string_view Csi = "\x1b[";
inline constexpr std::string_view CsiPrivate = "\x1b[?";
inline constexpr std::string_view CsiGreater = "\x1b[>";
inline constexpr std::string_view StringTerminator = "\x1b\\";  // ST

// Screens. 1049 saves the cursor and clears as it enters; 1047 clears the alternate screen as
// it leaves it, and is the form libvterm knows of the plain one (47).
inline constexpr std::string_view EnterAlternateScreen = "\x1b[?1049h";
inline constexpr std::string_view LeaveAlternateScreen = "\x1b[?1049l";
inline constexpr std::string_view LeavePlainAlternateScreen = "\x1b[?1047l";

// The cursor.
inline constexpr std::string_view ShowCursor = "\x1b[?25h";
inline constexpr std::string_view HideCursor = "\x1b[?25l";
inline constexpr std::string_view CursorHome = "\x1b[H";
// DSR, which the terminal answers CSI row ; column R.
inline constexpr std::string_view AskCursorPosition = "\x1b[6n";
// DECSC and DECRC: ESC 7 and ESC 8, the digit a string apart so that it is not read as part of
// the hex escape.
inline constexpr std::string_view SaveCursor =
    "\x1b"
    "7";
inline constexpr std::string_view RestoreCursor =
    "\x1b"
    "8";

// Erasing and the pen. A program mostly resets the pen with no parameter, the host with an
// explicit 0; terminals read them alike.
inline constexpr std::string_view EraseScreen = "\x1b[2J";
inline constexpr std::string_view ResetPen = "\x1b[0m";
inline constexpr std::string_view ResetPenBare = "\x1b[m";
inline constexpr std::string_view ReverseVideo = "\x1b[0;7m";
inline constexpr std::string_view ResetInsertMode = "\x1b[4l";  // IRM

// Margins and origin mode. Both changes move the cursor to the top left.
inline constexpr std::string_view OriginModeOn = "\x1b[?6h";  // CUP counts from the top margin
inline constexpr std::string_view OriginModeOff = "\x1b[?6l";
inline constexpr std::string_view LeftRightMarginModeOff = "\x1b[?69l";  // DECLRMM
inline constexpr std::string_view FullMargins = "\x1b[r";

// A terminal shows nothing of an update between these until its end (mode 2026).
inline constexpr std::string_view SynchronizedUpdateBegin = "\x1b[?2026h";
inline constexpr std::string_view SynchronizedUpdateEnd = "\x1b[?2026l";

// CAN ends whatever control sequence a write cut short.
inline constexpr std::string_view CancelSequence = "\x18";

// Input the terminal reports. The keyboard protocol's flags the host pushes are all four it
// reads: disambiguated keys, event types, alternate keys, every key as an escape.
inline constexpr std::string_view PushKeyboardFlags = "\x1b[>15u";
inline constexpr std::string_view PopKeyboardFlags = "\x1b[<u";
inline constexpr std::string_view BracketedPasteOn = "\x1b[?2004h";
inline constexpr std::string_view BracketedPasteOff = "\x1b[?2004l";
inline constexpr std::string_view FocusReportsOn = "\x1b[?1004h";
inline constexpr std::string_view FocusReportsOff = "\x1b[?1004l";
inline constexpr std::string_view KeypadApplication = "\x1b=";  // DECKPAM
inline constexpr std::string_view KeypadNumeric = "\x1b>";      // DECKPNM
// xterm sends Alt (its Meta) with a letter as the letter with bit 7 set, not as ESC and the
// letter, unless mode 1036 is set; these save the user's own setting and put it back.
inline constexpr std::string_view SaveMetaMode = "\x1b[?1036s";
inline constexpr std::string_view MetaSendsEscape = "\x1b[?1036h";
inline constexpr std::string_view RestoreMetaMode = "\x1b[?1036r";

// What the terminal reports, as the shell is given it.
inline constexpr std::string_view FocusIn = "\x1b[I";
inline constexpr std::string_view FocusOut = "\x1b[O";
inline constexpr std::string_view PasteBegin = "\x1b[200~";
inline constexpr std::string_view PasteEnd = "\x1b[201~";

// A number in decimal, without leading zeros, as every parameter goes out.
template <std::integral Number>
void AppendNumber(Number n, std::string& out) {
  std::array<char, 24> digits;
  auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), n);
  out.append(digits.data(), end);
}

// CUP: CSI row ; column H, both counted from 1.
inline void AppendCursorTo(int row, int column, std::string& out) {
  out += Csi;
  AppendNumber(row, out);
  out += ';';
  AppendNumber(column, out);
  out += 'H';
}

inline std::string CursorTo(int row, int column) {
  std::string out;
  AppendCursorTo(row, column, out);
  return out;
}

// CUP with the column left out: the row's first column.
inline void AppendCursorToRow(int row, std::string& out) {
  out += Csi;
  AppendNumber(row, out);
  out += 'H';
}

// ECH: erases this many cells from the cursor on, in the current background.
inline void AppendEraseCharacters(int count, std::string& out) {
  out += Csi;
  AppendNumber(count, out);
  out += 'X';
}

// DECSTBM: CSI top ; bottom r, the bottom left out when it is 0 (the last row).
inline void AppendMargins(int top, int bottom, std::string& out) {
  out += Csi;
  AppendNumber(top, out);
  if (bottom != 0) {
    out += ';';
    AppendNumber(bottom, out);
  }
  out += 'r';
}

// CSI ? mode final: 'h' sets a DEC private mode, 'l' resets it.
template <std::integral Mode>
void AppendPrivateMode(Mode mode, char final, std::string& out) {
  out += CsiPrivate;
  AppendNumber(mode, out);
  out += final;
}

// The keyboard protocol's answer to CSI ? u: the flags in force.
inline void AppendKeyboardFlagsReport(unsigned flags, std::string& out) {
  out += CsiPrivate;
  AppendNumber(flags, out);
  out += 'u';
}

}  // namespace host::escape
