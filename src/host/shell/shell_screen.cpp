#include "host/shell/shell_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "codepage/cp437.h"
#include "host/terminal/escape_sequences.h"

namespace host {

namespace {

// libvterm (0.1) holds no faint, overline nor concealed text, and reads what it does not know
// of an SGR as other attributes (58;2;1;7;9, an underline colour, as bold, reverse and strike).
// The model is fed each SGR as it can hold it: what it cannot goes nowhere (the underline
// colour, 59), and faint, overline and conceal ride in the cell's font (SGR 10-19), whose
// number is a set of these bits, a real font choice going nowhere instead. The font is
// libvterm's to keep with the pen wherever the pen goes: saved with the cursor, put in cells,
// reset.
constexpr int FaintBit = 1, OverlineBit = 2, ConcealBit = 4;
constexpr int SgrFirstFont = 10;

// The SGR of a cell's (or the pen's) attributes and colours, from a reset.
struct Rendition {
  bool bold = false, italic = false, blink = false, reverse = false, strike = false;
  int underline = 0;
  int extra = 0;  // the font's bits
  VTermColor fg{}, bg{};

  bool operator==(const Rendition& o) const {
    return bold == o.bold && italic == o.italic && blink == o.blink && reverse == o.reverse &&
           strike == o.strike && underline == o.underline && extra == o.extra && SameColour(fg, o.fg) &&
           SameColour(bg, o.bg);
  }
  static bool SameColour(const VTermColor& a, const VTermColor& b) {
    if (a.type != b.type) return false;
    if (VTERM_COLOR_IS_DEFAULT_FG(&a) || VTERM_COLOR_IS_DEFAULT_BG(&a)) return true;
    if (VTERM_COLOR_IS_INDEXED(&a)) return a.indexed.idx == b.indexed.idx;
    return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
  }
};

void AppendColour(const VTermColor& c, bool background, std::string& out) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return;  // the reset's
  int base = background ? 40 : 30;
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    int i = c.indexed.idx;
    if (i < 8) {
      out += ";" + std::to_string(base + i);
    } else if (i < 16) {
      out += ";" + std::to_string(base + 60 + i - 8);
    } else {
      out += ";" + std::to_string(base + 8) + ";5;" + std::to_string(i);
    }
  } else {
    out += ";" + std::to_string(base + 8) + ";2;" + std::to_string(c.rgb.red) + ";" +
           std::to_string(c.rgb.green) + ";" + std::to_string(c.rgb.blue);
  }
}

void AppendRendition(const Rendition& r, std::string& out) {
  out += escape::Csi;
  out += '0';
  if (r.bold) out += ";1";
  if (r.extra & FaintBit) out += ";2";
  if (r.italic) out += ";3";
  if (r.underline == VTERM_UNDERLINE_DOUBLE) {
    out += ";21";
  } else if (r.underline == VTERM_UNDERLINE_CURLY) {
    out += ";4:3";
  } else if (r.underline != VTERM_UNDERLINE_OFF) {
    out += ";4";
  }
  if (r.blink) out += ";5";
  if (r.reverse) out += ";7";
  if (r.extra & ConcealBit) out += ";8";
  if (r.strike) out += ";9";
  if (r.extra & OverlineBit) out += ";53";
  AppendColour(r.fg, false, out);
  AppendColour(r.bg, true, out);
  out += "m";
}

Rendition RenditionOf(const VTermScreenCell& cell) {
  Rendition r;
  r.bold = cell.attrs.bold;
  r.italic = cell.attrs.italic;
  r.blink = cell.attrs.blink;
  r.reverse = cell.attrs.reverse;
  r.strike = cell.attrs.strike;
  r.underline = int(cell.attrs.underline);
  r.extra = int(cell.attrs.font);
  r.fg = cell.fg;
  r.bg = cell.bg;
  return r;
}

Rendition PenOf(const VTermState* state) {
  Rendition r;
  VTermValue v;
  auto flag = [&](VTermAttr attr) { return vterm_state_get_penattr(state, attr, &v) && v.boolean; };
  r.bold = flag(VTERM_ATTR_BOLD);
  r.italic = flag(VTERM_ATTR_ITALIC);
  r.blink = flag(VTERM_ATTR_BLINK);
  r.reverse = flag(VTERM_ATTR_REVERSE);
  r.strike = flag(VTERM_ATTR_STRIKE);
  if (vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &v)) r.underline = v.number;
  if (vterm_state_get_penattr(state, VTERM_ATTR_FONT, &v)) r.extra = v.number;
  if (vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v)) r.fg = v.color;
  if (vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v)) r.bg = v.color;
  return r;
}

// An SGR's parameters (between CSI and m) as the model can hold them, given the font's bits
// the pen has before it.
std::string SgrForModel(std::string_view parameters, int extra) {
  // The attributes, each with the values after it: those joined by colons, or 38/48/58's in
  // the semicolon form (5;n, 2;r;g;b).
  std::vector<std::string_view> fields;
  std::string separators;
  for (size_t start = 0, i = 0; i <= parameters.size(); ++i) {
    if (i < parameters.size() && parameters[i] != ';' && parameters[i] != ':') continue;
    fields.push_back(parameters.substr(start, i - start));
    if (i < parameters.size()) separators += parameters[i];
    start = i + 1;
  }
  auto number = [&](size_t i) {
    int n = 0;
    for (char digit : i < fields.size() ? fields[i] : std::string_view())
      n = std::min(n * 10 + (digit - '0'), 1 << 20);
    return n;
  };
  std::string out;
  for (size_t from = 0; from < fields.size();) {
    size_t to = from + 1;
    while (to < fields.size() && separators[to - 1] == ':') ++to;
    int attribute = number(from);
    if (to == from + 1 && (attribute == 38 || attribute == 48 || attribute == 58) && to < fields.size()) {
      int kind = number(to);
      to = std::min(fields.size(), to + (kind == 5 ? 2 : kind == 2 ? 4 : 0));
    }
    bool held = true;
    switch (attribute) {
      case 0: extra = 0; break;
      case 2:
        extra |= FaintBit;
        held = false;
        break;
      case 22: extra &= ~FaintBit; break;  // and bold
      case 8:
        extra |= ConcealBit;
        held = false;
        break;
      case 28:
        extra &= ~ConcealBit;
        held = false;
        break;
      case 53:
        extra |= OverlineBit;
        held = false;
        break;
      case 55:
        extra &= ~OverlineBit;
        held = false;
        break;
      case 58:
      case 59: held = false; break;  // the underline colour
      default: held = attribute < SgrFirstFont || attribute > SgrFirstFont + 9; break;
    }
    if (held) {
      if (!out.empty()) out += ';';
      for (size_t i = from; i < to; ++i) {
        if (i > from) out += separators[i - 1];
        out += fields[i].empty() && i == from ? std::string_view("0") : fields[i];
      }
    }
    from = to;
  }
  if (!out.empty()) out += ';';
  out += std::to_string(SgrFirstFont + extra);
  return out;
}

int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* props = static_cast<ShellScreen::Props*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) props->cursorVisible = value->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) props->alternate = value->boolean != 0;
  return 1;
}

const VTermScreenCallbacks Callbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = OnTermProp,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

}  // namespace

ShellScreen::ShellScreen(TerminalSize size) : vt_(vterm_new(size.rows, size.columns)), size_(size) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &Callbacks, &props_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCROLL);
  vterm_screen_reset(screen_, 1);
}

ShellScreen::~ShellScreen() {
  vterm_free(vt_);
}

// The filter in front sends each control sequence whole and plain (no control inside it, none
// in a string), so an SGR is found by its bytes.
void ShellScreen::Feed(std::string_view shellOutput) {
  size_t fed = 0;
  for (size_t at = shellOutput.find(escape::Csi, 0); at != std::string_view::npos;
       at = shellOutput.find(escape::Csi, at + 1)) {
    size_t end = at + escape::Csi.size();
    while (end < shellOutput.size() && ((shellOutput[end] >= '0' && shellOutput[end] <= '9') ||
                                        shellOutput[end] == ';' || shellOutput[end] == ':')) {
      ++end;
    }
    if (end == shellOutput.size() || shellOutput[end] != 'm') continue;
    vterm_input_write(vt_, shellOutput.data() + fed, at - fed);
    VTermValue font{};
    vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_FONT, &font);
    size_t parameters = at + escape::Csi.size();
    std::string sgr(escape::Csi);
    sgr += SgrForModel(shellOutput.substr(parameters, end - parameters), font.number);
    sgr += 'm';
    vterm_input_write(vt_, sgr.data(), sgr.size());
    fed = end + 1;
  }
  vterm_input_write(vt_, shellOutput.data() + fed, shellOutput.size() - fed);
}

void ShellScreen::Resize(TerminalSize size) {
  if (size == size_) return;
  size_ = size;
  vterm_set_size(vt_, size.rows, size.columns);
}

std::string ShellScreen::Repaint(ShellRegion region) const {
  // One update, from a cleared screen: the rest of each row is left as the clear made it.
  std::string out(escape::SynchronizedUpdateBegin);
  out += escape::HideCursor;
  out += escape::ResetPen;
  out += escape::EraseScreen;
  const Rendition plain;
  for (int row = 0; row < size_.rows; ++row) {
    // The row's cells up to its last that shows something.
    std::vector<VTermScreenCell> cells(size_t(size_.columns));
    int end = 0;
    for (int col = 0; col < size_.columns; ++col) {
      vterm_screen_get_cell(screen_, VTermPos{row, col}, &cells[size_t(col)]);
      const VTermScreenCell& cell = cells[size_t(col)];
      bool blank = cell.chars[0] == 0 || cell.chars[0] == ' ';
      if (!blank || !(RenditionOf(cell) == plain)) end = col + 1;
    }
    if (end > 0) escape::AppendCursorToRow(row + 1, out);
    bool first = true;
    Rendition pen;
    for (int col = 0; col < end;) {
      const VTermScreenCell& cell = cells[size_t(col)];
      Rendition r = RenditionOf(cell);
      if (first || !(r == pen)) AppendRendition(r, out);
      first = false;
      pen = r;
      if (cell.chars[0] == 0) {
        out += ' ';
      } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
          codepage::AppendUtf8(out, cell.chars[i]);
      }
      col += cell.width > 1 ? cell.width : 1;
    }
  }
  VTermState* state = vterm_obtain_state(vt_);
  VTermPos cursor{};
  vterm_state_get_cursorpos(state, &cursor);
  AppendRendition(PenOf(state), out);
  if (region.top != 0) escape::AppendMargins(region.top, region.bottom, out);
  int row = cursor.row + 1;
  if (region.origin) {
    out += escape::OriginModeOn;
    if (region.top != 0) row -= region.top - 1;
  }
  escape::AppendCursorTo(row, cursor.col + 1, out);
  if (props_.cursorVisible) out += escape::ShowCursor;
  out += escape::SynchronizedUpdateEnd;
  return out;
}

}  // namespace host
