#include "host/shell/shell_output.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host/terminal/escape_sequences.h"

namespace host {
namespace {

constexpr char Esc = 0x1B;
constexpr char Bel = 0x07;
constexpr char Can = 0x18;
constexpr char Sub = 0x1A;
constexpr char Del = 0x7F;
constexpr std::string_view ReplacementCharacter = "\xef\xbf\xbd";  // U+FFFD
constexpr char32_t Replacement = 0xFFFD;
constexpr char32_t C1First = 0x80, C1Last = 0x9F;
constexpr char32_t C1StringTerminator = 0x9C;

constexpr std::string_view StringIntroducers = "]PX^_";  // ESC then these: OSC, DCS, SOS, PM, APC
constexpr char OscIntroducer = ']';

// A sequence that grows past this is none a program writes: the rest of it goes nowhere.
constexpr size_t MaxSequence = 1024;
// libvterm (0.1) writes past its array of parameters when a sequence has more than 16 (counting
// those after a colon).
constexpr size_t MaxFields = 16;
// A larger number is read differently by every terminal (VTE clamps it to this, kitty keeps its
// first 16 digits, leading zeros among them, libvterm lets it overflow): it goes nowhere, and a
// number goes out without leading zeros.
constexpr uint32_t MaxNumber = 65535;

// DEC private modes.
constexpr uint32_t CursorKeysMode = 1;      // DECCKM
constexpr uint32_t CursorVisibleMode = 25;  // DECTCEM
constexpr uint32_t SaveCursorMode = 1048;
constexpr uint32_t KeypadMode = 66;  // DECNKM, as ESC = and ESC >
constexpr uint32_t FocusReportsMode = 1004;
constexpr uint32_t MetaSendsEscapeMode = 1036;
constexpr uint32_t BracketedPasteMode = 2004;
constexpr std::array<uint32_t, 3> ScreenModes = {47, 1047, 1049};
// Modes a program sets that stay in the terminal after it, reset when the host gives the
// terminal back: reverse video, the mouse's reports (X10, normal, highlight, button, any
// motion) and their encodings (UTF-8, SGR, urxvt, SGR pixels), alternate scroll.
constexpr std::array<uint32_t, 11> LeftModes = {5, 9, 1000, 1001, 1002, 1003, 1005, 1006, 1007, 1015, 1016};
// CSI ? 47 goes out as 1047, which libvterm knows (it does not know 47); they differ only in
// that 1047 clears the alternate screen as it leaves it.
constexpr uint32_t PlainScreenMode = 1047;

// REP (CSI n b) repeats the graphic character just before it. libvterm (0.1) loops for ever on
// one with no character before it, and repeats only up to the end of the line where xterm wraps:
// it goes out as the characters it repeats, at most a line's worth of any terminal (programs
// repeat within a line), so that a few bytes of output cannot make megabytes.
constexpr char RepeatFinal = 'b';
constexpr uint32_t MaxRepeat = 1024;

// What a soft reset (DECSTR) resets that libvterm (0.1), which never reads CSI ! p, would keep,
// said again after it where the shell has changed it: the pen, insert mode, the cursor shown,
// origin mode and the margins (the cursor put back where it stood). Terminals have done it all
// already.
constexpr uint32_t InsertMode = 4;            // IRM
constexpr uint32_t OriginMode = 6;            // DECOM
constexpr uint32_t LeftRightMarginMode = 69;  // DECLRMM

// The kitty protocol's CSI = flags ; mode u.
constexpr uint32_t SetAll = 1, SetBits = 2, ResetBits = 3;

// SGR's colours that take their values as the parameters after them: 38;5;n and 38;2;r;g;b.
constexpr uint32_t SgrForeground = 38, SgrBackground = 48, SgrUnderlineColour = 58;
constexpr uint32_t SgrIndexed = 5, SgrDirect = 2;

constexpr uint32_t PositionQuery = 6;  // DSR 6: CSI 6 n, answered CSI row ; column R

bool IsIntermediate(char32_t c) {
  return c >= 0x20 && c <= 0x2F;
}
bool IsParameter(char32_t c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsPrivateMarker(char32_t c) {
  return c >= 0x3C && c <= 0x3F;
}

// Where the ASCII text from pos ends: at ESC, a byte from 80h on, or the end. Eight bytes at a
// time, as a `cat` of a large file is mostly this.
size_t AsciiTextEnd(const char* in, size_t pos, size_t size) {
  constexpr uint64_t Ones = 0x0101010101010101u, Highs = 0x8080808080808080u, Escapes = Ones * uint8_t(Esc);
  for (; pos + 8 <= size; pos += 8) {
    uint64_t word;
    std::memcpy(&word, in + pos, 8);
    uint64_t escapes = word ^ Escapes;  // a zero byte where ESC was
    if ((((escapes - Ones) & ~escapes) | word) & Highs) break;
  }
  while (pos < size && uint8_t(in[pos]) < 0x80 && in[pos] != Esc) ++pos;
  return pos;
}

}  // namespace

// The state machine lets only digits, colons and semicolons through after the leader.
void ShellOutputFilter::Csi::Parse(std::string_view sequence) {
  leader = 0;
  fields.clear();
  separators.clear();
  oversize = leadingZeros = false;
  final = sequence.back();
  std::string_view body = sequence.substr(2, sequence.size() - 3);
  if (!body.empty() && IsPrivateMarker(body[0])) {
    leader = body[0];
    body.remove_prefix(1);
  }
  size_t end = 0;
  while (end < body.size() && IsParameter(body[end])) ++end;
  intermediates = body.substr(end);
  std::string_view parameters = body.substr(0, end);
  if (parameters.empty()) return;
  for (size_t start = 0, i = 0; i <= parameters.size(); ++i) {
    if (i < parameters.size() && parameters[i] != ';' && parameters[i] != ':') continue;
    std::string_view text = parameters.substr(start, i - start);
    Field field;
    field.empty = text.empty();
    if (text.size() > 1 && text[0] == '0') leadingZeros = true;
    std::string_view digits = text.substr(std::min(text.size(), text.find_first_not_of('0')));
    field.oversize = digits.size() > 5;
    for (size_t d = 0; d < digits.size() && !field.oversize; ++d)
      field.value = field.value * 10 + uint32_t(digits[d] - '0');
    field.oversize = field.oversize || field.value > MaxNumber;
    oversize = oversize || field.oversize;
    fields.push_back(field);
    if (i < parameters.size()) separators += parameters[i];
    start = i + 1;
  }
}

uint32_t ShellOutputFilter::Csi::Number(size_t index, uint32_t fallback) const {
  return index < fields.size() && !fields[index].empty ? fields[index].value : fallback;
}

// Whether the field is joined to the one before or after it by a colon.
bool ShellOutputFilter::Csi::Joined(size_t index) const {
  return (index > 0 && separators[index - 1] == ':') ||
         (index < separators.size() && separators[index] == ':');
}

void ShellOutputFilter::Csi::Write(size_t from, size_t to, std::string& out) const {
  out += escape::Csi;
  if (leader != 0) out += leader;
  for (size_t i = from; i < to; ++i) {
    if (i > from) out += separators[i - 1];
    if (!fields[i].empty) escape::AppendNumber(fields[i].value, out);
  }
  out += intermediates;
  out += final;
}

void ShellOutputFilter::KittyStack::Set(uint32_t value) {
  (depth > 0 ? entries[depth - 1] : flags) = value;
}

void ShellOutputFilter::KittyStack::Push(uint32_t value) {
  if (depth == entries.size()) {
    for (size_t i = 1; i < depth; ++i) entries[i - 1] = entries[i];  // the oldest is evicted
    --depth;
  }
  entries[depth++] = value;
}

void ShellOutputFilter::KittyStack::Pop(uint32_t count) {
  if (count >= depth) {
    *this = {};  // a pop that empties the stack resets every flag
    return;
  }
  depth -= count;
}

uint32_t ShellOutputFilter::KittyFlags() const {
  return (alternateScreen_ ? alternateStack_ : mainStack_).Current();
}

void ShellOutputFilter::Filter(std::string_view shellOutput, Result& out) {
  const char* in = shellOutput.data();
  const size_t size = shellOutput.size();
  for (size_t pos = 0; pos < size;) {
    // What needs no decision goes in runs: text on the ground and in a string, a control
    // sequence's numbers.
    size_t end = pos;
    if (utf8Have_ == 0 && state_ == State::Ground) {
      end = AsciiTextEnd(in, pos, size);
      out.toTerminal.append(in + pos, end - pos);
      if (end > pos) LastCharacter(std::string_view(in + end - 1, 1));
    } else if (utf8Have_ == 0 && state_ == State::String) {
      while (end < size && in[end] >= 0x20 && in[end] < Del) ++end;
      out.toTerminal.append(in + pos, end - pos);
    } else if (state_ == State::Csi && !IsIntermediate(sequence_.back()) && sequence_.size() < MaxSequence) {
      size_t limit = std::min(size, pos + (MaxSequence - sequence_.size()));
      while (end < limit && in[end] >= '0' && in[end] <= ';') ++end;
      sequence_.append(in + pos, end - pos);
    }
    pos = end;
    if (pos == size) break;
    if (utf8Have_ == 0 && uint8_t(in[pos]) < 0x80) {
      Character(char32_t(in[pos]), std::string_view(in + pos, 1), out);
      ++pos;
    } else {
      Decode(uint8_t(in[pos++]), out);
    }
  }
}

// UTF-8 as its standard has it: a character cut short, an overlong form, a surrogate, a byte
// that cannot start one is a single U+FFFD, as terminals show it (and a raw C1 byte with them).
void ShellOutputFilter::Decode(uint8_t byte, Result& out) {
  if (utf8Have_ > 0) {
    if (byte >= utf8Low_ && byte <= utf8High_) {
      utf8_[utf8Have_++] = char(byte);
      utf8Low_ = 0x80;
      utf8High_ = 0xBF;
      if (utf8Have_ < utf8Need_) return;
      std::array<char, 4> bytes = utf8_;
      size_t length = utf8Need_;
      char32_t c = uint8_t(bytes[0]) & (0x7F >> length);
      for (size_t i = 1; i < length; ++i) c = (c << 6) | (uint8_t(bytes[i]) & 0x3F);
      utf8Have_ = 0;
      Character(c, std::string_view(bytes.data(), length), out);
      return;
    }
    utf8Have_ = 0;  // cut short: the byte is read afresh
    Character(Replacement, ReplacementCharacter, out);
  }
  if (byte < 0x80) {
    char c = char(byte);
    Character(byte, std::string_view(&c, 1), out);
    return;
  }
  if (byte == 0xFE || byte == 0xFF) {  // which no decoder takes as part of a character
    char c = char(byte);
    Character(Replacement, std::string_view(&c, 1), out);
    return;
  }
  utf8Low_ = 0x80;
  utf8High_ = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8Need_ = 2;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8Need_ = 3;
    if (byte == 0xE0) utf8Low_ = 0xA0;   // not overlong
    if (byte == 0xED) utf8High_ = 0x9F;  // no surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8Need_ = 4;
    if (byte == 0xF0) utf8Low_ = 0x90;   // not overlong
    if (byte == 0xF4) utf8High_ = 0x8F;  // up to U+10FFFF
  } else {
    Character(Replacement, ReplacementCharacter, out);
    return;
  }
  utf8_[0] = char(byte);
  utf8Have_ = 1;
}

void ShellOutputFilter::Character(char32_t c, std::string_view bytes, Result& out) {
  if (c >= C1First && c <= C1Last) {
    C1Control(c, out);
    return;
  }
  switch (state_) {
    case State::Ground:
      if (c == char32_t(Esc)) {
        Begin();
      } else {
        out.toTerminal += bytes;
        LastCharacter(bytes);
      }
      return;
    case State::String:
    case State::StringEscape: InString(c, bytes, out); return;
    default: InSequence(c, bytes, out); return;
  }
}

// A C1 control acts anywhere, as in VTE: it ends a string, cancels a sequence, and goes out as
// the ESC sequence that stands for it, which every terminal reads alike (xterm and kitty ignore
// C1 in UTF-8, libvterm prints it).
void ShellOutputFilter::C1Control(char32_t c, Result& out) {
  if (state_ == State::String || state_ == State::StringEscape) {
    CloseString(out);
  } else if (state_ != State::Ground) {
    Abandon();
  }
  if (c == C1StringTerminator) return;  // it has ended what it could
  Begin();
  char final = char(c - 0x40);
  Character(char32_t(final), std::string_view(&final, 1), out);
}

void ShellOutputFilter::InSequence(char32_t c, std::string_view bytes, Result& out) {
  if (c == char32_t(Can) || c == char32_t(Sub)) {
    Abandon();
    out.toTerminal += char(c);
    lastCharacter_.clear();
    return;
  }
  if (c == char32_t(Esc)) {
    Begin();
    return;
  }
  if (c < 0x20) {
    out.toTerminal += char(c);  // carried out where it stands, and the sequence goes on
    lastCharacter_.clear();
    return;
  }
  if (c == char32_t(Del)) return;  // ignored inside a sequence
  if (c >= 0x80) {
    // Terminals part here: VTE drops the sequence, libvterm prints the rest, xterm reads a
    // Latin-1 letter as its ASCII half (U+00E8 as h). The sequence goes nowhere, and the character
    // with it, as in VTE.
    Abandon();
    return;
  }
  if (state_ == State::Ignore) {
    if (c >= char32_t(ignoreFrom_)) state_ = State::Ground;
    return;
  }
  if (sequence_.size() >= MaxSequence) {
    ignoreFrom_ = state_ == State::Csi ? 0x40 : 0x30;
    Abandon();
    state_ = State::Ignore;
    InSequence(c, bytes, out);
    return;
  }
  if (state_ == State::Escape) {
    sequence_ += char(c);
    if (!IsIntermediate(c)) EscapeSequence(out);
    return;
  }
  // In a control sequence: a private marker only first, no parameter after an intermediate;
  // otherwise the sequence is ignored up to its final byte, as the DEC parser does.
  if (IsParameter(c) && (IsIntermediate(sequence_.back()) || (IsPrivateMarker(c) && sequence_.size() != 2))) {
    Abandon();
    state_ = State::Ignore;
    ignoreFrom_ = 0x40;
    return;
  }
  sequence_ += char(c);
  if (!IsParameter(c) && !IsIntermediate(c)) ControlSequence(out);
}

// A string holds text only: terminals differ on what a control inside it does (xterm and VTE
// ignore it, libvterm carries it out, kitty keeps it in the string), so none reaches them; the
// string ends with ST, or BEL for an OSC, which all take as its end.
void ShellOutputFilter::InString(char32_t c, std::string_view bytes, Result& out) {
  if (state_ == State::StringEscape) {
    if (c == U'\\') {
      out.toTerminal += escape::StringTerminator;
      state_ = State::Ground;
      return;
    }
    CloseString(out);  // kitty would read on through any ESC but ST's
    Begin();
    Character(c, bytes, out);
    return;
  }
  if (c == char32_t(Esc)) {
    state_ = State::StringEscape;
    return;
  }
  if (c == char32_t(Can) || c == char32_t(Sub)) {
    CloseString(out);  // what went out of the string is closed, for kitty, which reads on
    out.toTerminal += char(c);
    return;
  }
  if (c == char32_t(Bel)) {
    // BEL ends an OSC everywhere, but a DCS only in kitty and libvterm: it rings in xterm.
    if (stringKind_ == OscIntroducer) {
      out.toTerminal += Bel;
      state_ = State::Ground;
    }
    return;
  }
  if (c < 0x20 || c == char32_t(Del)) return;
  out.toTerminal += bytes;
}

// What REP would repeat: a graphic character, none after a control.
void ShellOutputFilter::LastCharacter(std::string_view bytes) {
  uint8_t first = uint8_t(bytes[0]);
  if (first >= 0x20 && first != uint8_t(Del)) {
    lastCharacter_.assign(bytes);
  } else {
    lastCharacter_.clear();
  }
}

void ShellOutputFilter::Begin() {
  sequence_.assign(1, Esc);
  state_ = State::Escape;
}

void ShellOutputFilter::Abandon() {
  sequence_.clear();
  state_ = State::Ground;
}

void ShellOutputFilter::CloseString(Result& out) {
  out.toTerminal += escape::StringTerminator;
  state_ = State::Ground;
}

void ShellOutputFilter::EscapeSequence(Result& out) {
  const char final = sequence_.back();
  std::string_view intermediates = std::string_view(sequence_).substr(1, sequence_.size() - 2);
  state_ = State::Ground;
  bool passes = true;
  if (intermediates.empty()) {
    if (final == '[') {
      state_ = State::Csi;
      return;
    }
    if (StringIntroducers.find(final) != std::string_view::npos) {
      stringKind_ = final;
      state_ = State::String;
    }
    switch (final) {
      case 'Z': passes = false; break;  // VTE's SCI takes the character after it; elsewhere it is DECID
      case 'c':
        // libvterm stays on the alternate screen through a reset, which terminals leave.
        if (alternateScreen_) out.toTerminal += escape::LeavePlainAlternateScreen;
        Reset();  // the terminal's own modes are reset with it: the host sets its own again
        out.terminalReset = true;
        out.privateModes = true;
        break;
      case '7':  // DECSC and DECRC: libvterm saves the cursor's visibility with it
      case '8': out.privateModes = true; break;
      case '=': keyModes_.keypadApplication = true; break;
      case '>': keyModes_.keypadApplication = false; break;
      default: break;
    }
  } else if (intermediates[0] == '%' || (intermediates == " " && final == 'G')) {
    // Another character coding (xterm leaves UTF-8 on ESC % @), or replies in 8-bit controls
    // (S8C1T): the host reads the terminal as it set it up.
    passes = false;
  } else if (final == '[' || final == ']' || final == 'P') {
    passes = false;  // libvterm (0.1) reads these as CSI, OSC and DCS, whatever stands between
  }
  lastCharacter_.clear();
  if (passes) out.toTerminal += sequence_;
  if (intermediates.empty() && final == '7') restoredVisible_ = cursorVisible_;
  if (intermediates.empty() && final == '8') CursorRestored(out);
  sequence_.clear();
}

void ShellOutputFilter::ControlSequence(Result& out) {
  state_ = State::Ground;
  csi_.Parse(sequence_);
  ControlSequence(csi_, out);
  sequence_.clear();
  lastCharacter_.clear();  // as xterm has it, a second REP repeats nothing
}

void ShellOutputFilter::ControlSequence(const Csi& csi, Result& out) {
  if (csi.final == 'u' && csi.leader != 0) {
    KittyKeyboard(csi, out);
    return;
  }
  bool modeList = csi.final == 'h' || csi.final == 'l';
  if (csi.leader == '?' && csi.intermediates.empty() && (modeList || csi.final == 's' || csi.final == 'r')) {
    PrivateModes(csi, out);
    return;
  }
  if (csi.oversize) return;
  bool sgr = csi.Plain() && csi.final == 'm';
  // xterm rejects a colon outside SGR, libvterm takes it for a semicolon.
  if (csi.separators.find(':') != std::string::npos && !sgr) return;
  if (csi.leader == 0 && csi.intermediates == "\"" && csi.final == 'p') return;  // DECSCL: 8-bit replies
  if (csi.leader == '>' && csi.intermediates.empty() && (csi.final == 'm' || csi.final == 'n'))
    KeyModifiers(csi);
  if (csi.Plain() && csi.final == 'n' && csi.fields.size() == 1 && csi.Number(0, 0) == PositionQuery) {
    out.positionQueries.push_back(out.toTerminal.size());
  }
  if (csi.Plain() && csi.final == RepeatFinal) {
    for (uint32_t n = std::clamp(csi.Number(0, 1), 1u, MaxRepeat); n > 0 && !lastCharacter_.empty(); --n) {
      out.toTerminal += lastCharacter_;
    }
    return;
  }
  if (csi.Plain() && (csi.final == 'r' || csi.final == 's')) {
    out.privateModes = true;  // the margins (libvterm takes CSI s for its left and right ones)
  }
  if (csi.Plain() && csi.final == 'r') {
    marginTop_ = uint16_t(csi.Number(0, 0));
    marginBottom_ = uint16_t(csi.Number(1, 0));
    if (marginTop_ == 0 && marginBottom_ != 0) marginTop_ = 1;
  }
  bool softReset = csi.leader == 0 && csi.intermediates == "!" && csi.final == 'p';  // DECSTR
  if (softReset) {
    marginTop_ = marginBottom_ = 0;
    originMode_ = false;
    keyModes_ = {};  // the key modes to their defaults, the cursor shown
    changed_.cursorHidden = !cursorVisible_;
    cursorVisible_ = true;
    out.privateModes = true;
    out.terminalReset = true;  // kitty's soft reset clears its keyboard flags, paste and focus modes
  }
  changed_.pen = changed_.pen || sgr;
  changed_.margins = changed_.margins || (csi.Plain() && (csi.final == 'r' || csi.final == 's'));
  for (size_t i = 0; csi.Plain() && csi.final == 'h' && i < csi.fields.size(); ++i) {
    changed_.insertMode = changed_.insertMode || csi.Number(i, 0) == InsertMode;
  }
  if (csi.Plain() && modeList) {
    // SM and RM, a mode to a sequence: libvterm (0.1) sets only the first of a list.
    for (size_t i = 0; i < csi.fields.size(); ++i) {
      if (!csi.fields[i].empty) csi.Write(i, i + 1, out.toTerminal);
    }
  } else if (csi.fields.size() <= MaxFields && !csi.leadingZeros) {
    out.toTerminal += sequence_;
  } else if (csi.fields.size() <= MaxFields) {
    csi.Write(0, csi.fields.size(), out.toTerminal);
  } else if (sgr) {
    Sgr(csi, out);
  }
  if (softReset) SoftReset(out);
}

void ShellOutputFilter::SoftReset(Result& out) {
  if (changed_.pen) out.toTerminal += escape::ResetPenBare;
  if (changed_.insertMode) out.toTerminal += escape::ResetInsertMode;
  if (changed_.cursorHidden) out.toTerminal += escape::ShowCursor;
  if (changed_.margins) {
    out.toTerminal += escape::SaveCursor;
    out.toTerminal += escape::OriginModeOff;
    out.toTerminal += escape::LeftRightMarginModeOff;
    out.toTerminal += escape::FullMargins;
    out.toTerminal += escape::RestoreCursor;
    restoredVisible_ = true;  // saved there, with the cursor shown
  }
  changed_ = {};
}

// An SGR with more parameters than libvterm can hold goes out as several, none of them parting
// an attribute from its values.
void ShellOutputFilter::Sgr(const Csi& csi, Result& out) {
  std::vector<std::pair<size_t, size_t>> attributes;  // fields [from, to)
  const size_t count = csi.fields.size();
  for (size_t from = 0; from < count;) {
    size_t to = from + 1;
    while (to < count && csi.separators[to - 1] == ':') ++to;
    uint32_t attribute = csi.Number(from, 0);
    bool colour = attribute == SgrForeground || attribute == SgrBackground || attribute == SgrUnderlineColour;
    if (to == from + 1 && colour && to < count) {
      uint32_t kind = csi.Number(to, 0);
      size_t values = kind == SgrIndexed ? 2 : kind == SgrDirect ? 4 : 0;
      to = std::min(count, to + values);
    }
    if (to - from > MaxFields) return;  // no terminal takes an attribute this long
    attributes.push_back({from, to});
    from = to;
  }
  for (size_t i = 0; i < attributes.size();) {
    size_t from = attributes[i].first;
    size_t j = i;
    while (j < attributes.size() && attributes[j].second - from <= MaxFields) ++j;
    csi.Write(from, attributes[j - 1].second, out.toTerminal);
    i = j;
  }
}

void ShellOutputFilter::PrivateModes(const Csi& csi, Result& out) {
  out.privateModes = true;
  const char final = csi.final;
  const bool set = final == 'h';
  const bool any = final == 'h' || final == 'l';
  for (size_t i = 0; i < csi.fields.size(); ++i) {
    const Csi::Field& field = csi.fields[i];
    // A mode joined by colons, or larger than a terminal reads alike, is no mode anywhere.
    if (field.empty || field.oversize || csi.Joined(i)) continue;
    const uint32_t mode = field.value;
    // The host keeps bracketed paste and focus reports on for itself, whatever the shell asks.
    auto track = [&](bool& current, bool& saved) {
      if (any) current = set;
      if (final == 's') saved = current;
      if (final == 'r') current = saved;
    };
    if (mode == BracketedPasteMode) {
      track(bracketedPaste_, savedBracketedPaste_);
      continue;
    }
    if (mode == FocusReportsMode) {
      track(focusReports_, savedFocusReports_);
      continue;
    }
    if (mode == MetaSendsEscapeMode) continue;  // the host's key decoding relies on it
    if (auto left = std::find(LeftModes.begin(), LeftModes.end(), mode); left != LeftModes.end()) {
      size_t index = size_t(left - LeftModes.begin());
      track(modesSet_[index], savedModesSet_[index]);
    }
    // libvterm knows no saving and restoring of modes, and the host would not see what a
    // restore restored: the modes the host follows it saves itself and restores by a set or a
    // reset.
    bool* current = nullptr;
    bool* saved = nullptr;
    if (mode == CursorVisibleMode) {
      current = &cursorVisible_;
      saved = &saved_.cursorVisible;
    } else if (mode == CursorKeysMode) {
      current = &keyModes_.cursorKeysApplication;
      saved = &saved_.keyModes.cursorKeysApplication;
    } else if (mode == KeypadMode) {
      current = &keyModes_.keypadApplication;
      saved = &saved_.keyModes.keypadApplication;
    }
    auto screen = std::find(ScreenModes.begin(), ScreenModes.end(), mode);
    if (screen != ScreenModes.end()) saved = &saved_.screens[size_t(screen - ScreenModes.begin())];
    if (saved != nullptr) {
      if (final == 's') {
        *saved = current != nullptr ? *current : alternateScreen_;
        continue;
      }
      bool value = any ? set : *saved;
      if (current != nullptr) {
        *current = value;
      } else {
        if (value && !alternateScreen_ && out.alternateAt == std::string::npos)
          out.alternateAt = out.toTerminal.size();
        SwitchScreen(value, mode);
      }
      PrivateMode(value ? 'h' : 'l', mode == ScreenModes[0] ? PlainScreenMode : mode, out);
      continue;
    }
    PrivateMode(final, mode, out);
  }
}

// One mode, in a sequence of its own: libvterm (0.1) sets only the first mode of a list.
void ShellOutputFilter::PrivateMode(char final, uint32_t mode, Result& out) {
  escape::AppendPrivateMode(mode, final, out.toTerminal);
  if (mode == OriginMode || mode == LeftRightMarginMode) changed_.margins = true;
  if (mode == OriginMode && (final == 'h' || final == 'l')) originMode_ = final == 'h';
  if (mode != SaveCursorMode && mode != ScreenModes[2]) return;
  if (final == 'h') restoredVisible_ = cursorVisible_;
  if (final == 'l') CursorRestored(out);
}

// libvterm restores the cursor's visibility with the cursor (hidden when none was saved), which
// terminals leave as it is: where the two differ, it is said again.
void ShellOutputFilter::CursorRestored(Result& out) {
  if (restoredVisible_ != cursorVisible_)
    out.toTerminal += cursorVisible_ ? escape::ShowCursor : escape::HideCursor;
}

void ShellOutputFilter::KittyKeyboard(const Csi& csi, Result& out) {
  // None of these reach the terminal: the host's own flags stay as the host pushed them. One
  // with an intermediate, or a number past what terminals read alike, is not the protocol's.
  if (!csi.intermediates.empty() || csi.oversize) return;
  switch (csi.leader) {
    case '>': Stack().Push(csi.Number(0, 0) & KittyFlagsSupported); break;
    case '<': Stack().Pop(csi.Number(0, 1)); break;
    case '=': {
      uint32_t flags = csi.Number(0, 0) & KittyFlagsSupported;
      uint32_t current = Stack().Current();
      switch (csi.Number(1, SetAll)) {
        case SetAll: Stack().Set(flags); break;
        case SetBits: Stack().Set(current | flags); break;
        case ResetBits: Stack().Set(current & ~flags); break;
        default: break;
      }
      break;
    }
    case '?': escape::AppendKeyboardFlagsReport(Stack().Current(), out.replies); break;
    default: break;
  }
}

void ShellOutputFilter::SwitchScreen(bool alternate, uint32_t mode) {
  if (alternate && !alternateScreen_) {
    alternateStack_ = {};  // a fresh alternate screen, with no flags
    screenMode_ = uint16_t(mode == ScreenModes[0] ? PlainScreenMode : mode);
  }
  alternateScreen_ = alternate;
}

// xterm's CSI > Pp ; Pv m gives a key modifier resource a value (modifyOtherKeys is resource
// 4), CSI > Pp m puts back the terminal's own and CSI > Pp n turns it off.
void ShellOutputFilter::KeyModifiers(const Csi& csi) {
  uint32_t resource = csi.Number(0, 0);
  if (resource >= keyModifiers_.size()) return;
  uint32_t value = csi.final == 'm' ? csi.Number(1, 0) : 0;
  keyModifiers_[resource] = uint8_t(std::min<uint32_t>(value, 255));
}

ShellModes ShellOutputFilter::ModesLeft() const {
  static_assert(LeftModes.size() == LeftModeCount);
  ShellModes modes;
  auto add = [&](uint32_t mode) {
    if (modes.privateModeCount < modes.privateModes.size())
      modes.privateModes[modes.privateModeCount++] = uint16_t(mode);
  };
  if (keyModes_.cursorKeysApplication) add(CursorKeysMode);
  for (size_t i = 0; i < LeftModes.size(); ++i) {
    if (modesSet_[i]) add(LeftModes[i]);
  }
  modes.keyModifiers = keyModifiers_;
  modes.keypadApplication = keyModes_.keypadApplication;
  modes.alternateScreen = alternateScreen_ ? screenMode_ : 0;
  modes.cursorHidden = !cursorVisible_;
  modes.marginTop = marginTop_;
  modes.marginBottom = marginBottom_;
  modes.originMode = originMode_;
  return modes;
}

void ShellOutputFilter::Reset() {
  keyModes_ = {};
  bracketedPaste_ = savedBracketedPaste_ = false;
  focusReports_ = savedFocusReports_ = false;
  alternateScreen_ = false;
  cursorVisible_ = true;
  modesSet_ = savedModesSet_ = {};
  keyModifiers_ = {};
  marginTop_ = marginBottom_ = 0;
  originMode_ = false;
  saved_ = {};
  changed_ = {};  // libvterm resets them all with the terminal
  mainStack_ = {};
  alternateStack_ = {};
}

}  // namespace host
