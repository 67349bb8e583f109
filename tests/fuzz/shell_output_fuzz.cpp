// The shell's output filter on any bytes (the first one picks how the rest is cut): however the
// output is cut, what goes out, the answers and the modes tracked are the same as in one piece;
// what goes out is in the one form terminals read alike, which a small model of a terminal's
// parser holds it to, and touches no mode the host keeps for itself, in that model's reading nor
// in libvterm's; the screen libvterm shows is the one the filter says; and a screen model fed only
// what the filter marks (as the pass-through feeds its model on the normal screen) keeps the
// same screen, cursor visibility, origin mode and margins as one fed everything.
#include <vterm.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/shell/shell_output.h"
#include "host/shell/shell_screen.h"

namespace {

using host::ShellOutputFilter;

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "shell output filter: %s\n", why);
  std::abort();
}

constexpr uint32_t HostModes[] = {1004, 1036, 2004};
constexpr size_t MaxFields = 16;
constexpr uint32_t MaxNumber = 65535;

bool IsHostMode(uint32_t mode) {
  return std::find(std::begin(HostModes), std::end(HostModes), mode) != std::end(HostModes);
}

// The lengths of the pieces, from a seed: 1 to 16 bytes each.
std::vector<std::string_view> Pieces(std::string_view bytes, uint32_t seed) {
  std::vector<std::string_view> pieces;
  for (size_t at = 0; at < bytes.size();) {
    seed = seed * 1103515245u + 12345u;
    size_t length = std::min<size_t>(1 + (seed >> 16) % 16, bytes.size() - at);
    pieces.push_back(bytes.substr(at, length));
    at += length;
  }
  return pieces;
}

// A terminal's parser (the DEC state machine over UTF-8) that takes only what every terminal
// reads the same way: well-formed UTF-8 (or a lone FEh or FFh), no C1 control, sequences whole
// with nothing inside them but their own bytes and numbers written plainly, strings of text
// closed by ST (or BEL for an OSC); and no mode of the host's. It follows which screen shows
// and whether the cursor does, as xterm does (a restore of the cursor leaves its visibility).
class StrictTerminal {
 public:
  void Feed(std::string_view bytes) {
    for (char b : bytes) Byte(uint8_t(b));
  }
  // Between two pieces of output: no sequence or character begun, at most a string under way.
  bool AtRest() const { return need_ == 0 && (state_ == State::Ground || state_ == State::String); }
  bool Alternate() const { return alternate_; }
  bool CursorVisible() const { return cursorVisible_; }
  size_t ControlSequences() const { return controlSequences_; }

 private:
  enum class State { Ground, Escape, Csi, String, StringEscape };

  void Byte(uint8_t b) {
    if (need_ > 0) {
      if (b < low_ || b > high_) Fail("ill-formed UTF-8 goes out");
      code_ = (code_ << 6) | (b & 0x3F);
      low_ = 0x80;
      high_ = 0xBF;
      if (--need_ == 0) Code(code_);
      return;
    }
    if (b < 0x80) return Code(b);
    if (b == 0xFE || b == 0xFF) return Code(0xFFFD);
    low_ = 0x80;
    high_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need_ = 1;
      code_ = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need_ = 2;
      code_ = b & 0x0F;
      if (b == 0xE0) low_ = 0xA0;
      if (b == 0xED) high_ = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need_ = 3;
      code_ = b & 0x07;
      if (b == 0xF0) low_ = 0x90;
      if (b == 0xF4) high_ = 0x8F;
    } else {
      Fail("a byte that is not UTF-8 goes out");
    }
  }

  void Code(char32_t c) {
    if (c >= 0x80 && c <= 0x9F) Fail("a C1 control goes out");
    switch (state_) {
      case State::Ground:
        if (c == 0x1B) {
          state_ = State::Escape;
          sequence_.clear();
        }
        return;
      case State::Escape:
        if (c >= 0x20 && c <= 0x2F) {
          sequence_ += char(c);
        } else if (c >= 0x30 && c <= 0x7E) {
          Escape(char(c));
        } else {
          Fail("something other than its own bytes inside an ESC sequence");
        }
        return;
      case State::Csi:
        if (c >= 0x20 && c <= 0x3F) {
          sequence_ += char(c);
        } else if (c >= 0x40 && c <= 0x7E) {
          ControlSequence(char(c));
        } else {
          Fail("something other than its own bytes inside a control sequence");
        }
        return;
      case State::String:
        if (c == 0x1B) {
          state_ = State::StringEscape;
        } else if (c == 0x07 && stringKind_ == ']') {
          state_ = State::Ground;
        } else if (c < 0x20 || c == 0x7F) {
          Fail("a control inside a string");
        }
        return;
      case State::StringEscape:
        if (c != '\\') Fail("a string ended otherwise than by ST");
        state_ = State::Ground;
        return;
    }
  }

  void Escape(char final) {
    state_ = State::Ground;
    if (sequence_.empty()) {
      if (final == '[') {
        state_ = State::Csi;
      } else if (std::string_view("]PX^_").find(final) != std::string_view::npos) {
        state_ = State::String;
        stringKind_ = final;
      } else if (final == 'Z') {
        Fail("ESC Z, which VTE reads with the character after it");
      } else if (final == 'c') {
        alternate_ = false;
        cursorVisible_ = true;
      }
      return;
    }
    if (sequence_[0] == '%') Fail("a change of the terminal's character coding");
    if (sequence_ == " " && final == 'G') Fail("8-bit controls in the terminal's replies");
    if (final == '[' || final == ']' || final == 'P')
      Fail("an ESC sequence libvterm reads as CSI, OSC or DCS");
  }

  void ControlSequence(char final) {
    state_ = State::Ground;
    ++controlSequences_;
    std::string_view body = sequence_;
    char leader = 0;
    if (!body.empty() && body[0] >= 0x3C && body[0] <= 0x3F) {
      leader = body[0];
      body.remove_prefix(1);
    }
    size_t end = 0;
    while (end < body.size() && body[end] >= 0x30 && body[end] <= 0x3F) ++end;
    std::string_view intermediates = body.substr(end);
    std::string_view parameters = body.substr(0, end);
    for (char c : intermediates) {
      if (c > 0x2F) Fail("a parameter after an intermediate");
    }
    std::vector<uint32_t> fields;
    bool colons = false;
    size_t start = 0;
    for (size_t i = 0; i <= parameters.size(); ++i) {
      if (i < parameters.size() && parameters[i] >= '0' && parameters[i] <= '9') continue;
      if (i < parameters.size() && parameters[i] != ';' && parameters[i] != ':')
        Fail("a private marker past the first");
      std::string_view digits = parameters.substr(start, i - start);
      if (digits.size() > 1 && digits[0] == '0') Fail("a number with a leading zero");
      if (digits.size() > 5) Fail("a number past what terminals read alike");
      uint32_t value = 0;
      for (char d : digits) value = value * 10 + uint32_t(d - '0');
      if (value > MaxNumber) Fail("a number past what terminals read alike");
      if (!parameters.empty()) fields.push_back(value);
      if (i < parameters.size() && parameters[i] == ':') colons = true;
      start = i + 1;
    }
    if (fields.size() > MaxFields) Fail("more parameters than libvterm holds");
    bool plain = leader == 0 && intermediates.empty();
    if (colons && !(plain && final == 'm')) Fail("a colon outside SGR");
    if (leader != 0 && final == 'u') Fail("the kitty keyboard protocol");
    if (plain && final == 'b') Fail("REP, on which libvterm may loop for ever");
    bool modes = final == 'h' || final == 'l' || (leader == '?' && (final == 's' || final == 'r'));
    if (modes && (leader == 0 || leader == '?') && intermediates.empty() && fields.size() != 1) {
      Fail("a list of modes, of which libvterm sets only the first");
    }
    if (leader == 0 && intermediates == "\"" && final == 'p') Fail("DECSCL, which may ask for 8-bit replies");
    if (leader == 0 && intermediates == "!" && final == 'p') cursorVisible_ = true;
    if (leader != '?' || !intermediates.empty() ||
        std::string_view("hlsr").find(final) == std::string_view::npos)
      return;
    for (uint32_t mode : fields) {
      if (IsHostMode(mode)) Fail("a mode of the host's");
      if (mode == 47) Fail("CSI ? 47, which libvterm does not know");
      bool screen = mode == 1047 || mode == 1049;
      bool followed = screen || mode == 25 || mode == 1 || mode == 66;
      if (followed && (final == 's' || final == 'r'))
        Fail("a mode saved or restored, which libvterm does not do");
      if (screen) alternate_ = final == 'h';
      if (mode == 25) cursorVisible_ = final == 'h';
    }
  }

  State state_ = State::Ground;
  std::string sequence_;
  char stringKind_ = 0;
  int need_ = 0;
  char32_t code_ = 0;
  uint8_t low_ = 0x80, high_ = 0xBF;
  bool alternate_ = false;
  bool cursorVisible_ = true;
  size_t controlSequences_ = 0;
};

// libvterm's own parser over what goes out: it finds no mode of the host's either.
struct LibvtermReading {
  size_t controlSequences = 0;
};

int OnCsi(const char* leader, const long args[], int argcount, const char* intermed, char command,
          void* user) {
  auto* reading = static_cast<LibvtermReading*>(user);
  ++reading->controlSequences;
  bool led = leader != nullptr && leader[0] != 0;
  if (led && command == 'u') Fail("libvterm reads the kitty keyboard protocol");
  if (!led && intermed != nullptr && std::string_view(intermed) == "\"" && command == 'p')
    Fail("libvterm reads DECSCL");
  if (!led || std::string_view(leader) != "?" || intermed != nullptr) return 1;
  if (std::string_view("hlsr").find(command) == std::string_view::npos) return 1;
  for (int i = 0; i < argcount; ++i) {
    if (IsHostMode(uint32_t(CSI_ARG(args[i])))) Fail("libvterm reads a mode of the host's");
  }
  return 1;
}

int OnEscape(const char* bytes, size_t length, void*) {
  std::string_view escape(bytes, length);
  if (escape.starts_with("%")) Fail("libvterm reads a change of character coding");
  if (escape == " G") Fail("libvterm reads 8-bit controls");
  return 1;
}

int OnControl(unsigned char control, void*) {
  if (control == 0x9A) Fail("libvterm reads ESC Z");
  return 1;
}

// Text runs up to the next control, as libvterm's own text handler takes it.
int OnText(const char* bytes, size_t length, void*) {
  size_t end = 0;
  while (end < length && uint8_t(bytes[end]) >= 0x20 && bytes[end] != 0x7F) ++end;
  return int(end);
}

const VTermParserCallbacks ReadingCallbacks = {
    .text = OnText,
    .control = OnControl,
    .escape = OnEscape,
    .csi = OnCsi,
    .osc = nullptr,
    .dcs = nullptr,
    .resize = nullptr,
};

// Where the model's cursor is, from the end of its repaint (CSI row ; col H before the cursor's
// visibility and the end of the update).
std::string Cursor(const host::ShellScreen& screen) {
  std::string repaint = screen.Repaint();
  std::string_view rest(repaint.data(), repaint.rfind("\x1b[?2026l"));
  if (rest.ends_with("\x1b[?25h")) rest.remove_suffix(6);
  return std::string(rest.substr(rest.rfind("\x1b[")));
}

bool SameState(const ShellOutputFilter& a, const ShellOutputFilter& b) {
  return a.KittyFlags() == b.KittyFlags() && a.KeyModes() == b.KeyModes() &&
         a.BracketedPaste() == b.BracketedPaste() && a.FocusReports() == b.FocusReports() &&
         a.AlternateScreen() == b.AlternateScreen();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t seed = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  ShellOutputFilter whole;
  ShellOutputFilter::Result all;
  whole.Filter(bytes, all);

  ShellOutputFilter cut;
  ShellOutputFilter::Result joined;
  StrictTerminal terminal;
  LibvtermReading reading;
  VTerm* parser = vterm_new(8, 24);
  vterm_set_utf8(parser, 1);
  vterm_parser_set_callbacks(parser, &ReadingCallbacks, &reading);
  const host::TerminalSize modelSize{24, 8};
  host::ShellScreen screen(modelSize);
  host::ShellScreen marked(modelSize);  // fed as the pass-through feeds its model

  for (std::string_view piece : Pieces(bytes, seed)) {
    ShellOutputFilter::Result result;
    cut.Filter(piece, result);
    joined.toTerminal += result.toTerminal;
    joined.replies += result.replies;
    joined.terminalReset = joined.terminalReset || result.terminalReset;

    terminal.Feed(result.toTerminal);
    if (!terminal.AtRest()) Fail("a sequence or a character goes out cut short");
    vterm_input_write(parser, result.toTerminal.data(), result.toTerminal.size());
    screen.Feed(result.toTerminal);
    if (marked.OnAlternate() || result.privateModes) marked.Feed(result.toTerminal);

    if (screen.OnAlternate() != cut.AlternateScreen())
      Fail("libvterm shows another screen than the filter says");
    if (terminal.Alternate() != cut.AlternateScreen())
      Fail("a terminal shows another screen than the filter says");
    if (terminal.CursorVisible() != screen.CursorVisible())
      Fail("libvterm shows the cursor otherwise than a terminal");
    if (marked.OnAlternate() != screen.OnAlternate()) Fail("the marked output misses a change of screen");
    if (marked.CursorVisible() != screen.CursorVisible())
      Fail("the marked output misses the cursor's visibility");
  }
  vterm_free(parser);

  if (joined.toTerminal != all.toTerminal || joined.replies != all.replies ||
      joined.terminalReset != all.terminalReset || !SameState(cut, whole)) {
    Fail("the output cut into pieces goes out otherwise than in one piece");
  }
  if (reading.controlSequences != terminal.ControlSequences()) Fail("libvterm reads other control sequences");

  // Origin mode and the margins, as the cursor's moves show them (once the screen is erased,
  // with its double-width lines, which are the normal screen's text the model need not follow).
  for (std::string_view probe :
       {"\x1b[2J\x1b[H", "\x1b[99B", "\x1b[99C", "\x1b[99A", "\x1b[99D", "\x1b[?6h\x1b[99B"}) {
    screen.Feed(probe);
    marked.Feed(probe);
    if (Cursor(screen) != Cursor(marked)) Fail("the marked output misses origin mode or the margins");
  }
  return 0;
}
