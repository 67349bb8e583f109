#include "host/shell_screen.h"

#include "host/cp437.h"

#include <vterm.h>

#include <cstdint>
#include <vector>

namespace host {

namespace {

// The SGR of a cell's (or the pen's) attributes and colours, from a reset.
struct Rendition {
  bool bold = false, italic = false, blink = false, reverse = false, strike = false;
  int underline = 0;
  VTermColor fg{}, bg{};

  bool operator==(const Rendition& o) const {
    return bold == o.bold && italic == o.italic && blink == o.blink && reverse == o.reverse &&
           strike == o.strike && underline == o.underline && SameColour(fg, o.fg) && SameColour(bg, o.bg);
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
    out += ";" + std::to_string(base + 8) + ";2;" + std::to_string(c.rgb.red) + ";" + std::to_string(c.rgb.green) +
           ";" + std::to_string(c.rgb.blue);
  }
}

void AppendRendition(const Rendition& r, std::string& out) {
  out += "\x1b[0";
  if (r.bold) out += ";1";
  if (r.italic) out += ";3";
  if (r.underline == VTERM_UNDERLINE_DOUBLE) {
    out += ";21";
  } else if (r.underline != VTERM_UNDERLINE_OFF) {
    out += ";4";
  }
  if (r.blink) out += ";5";
  if (r.reverse) out += ";7";
  if (r.strike) out += ";9";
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
  if (vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v)) r.fg = v.color;
  if (vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v)) r.bg = v.color;
  return r;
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

ShellScreen::~ShellScreen() { vterm_free(vt_); }

void ShellScreen::Feed(std::string_view shellOutput) {
  vterm_input_write(vt_, shellOutput.data(), shellOutput.size());
}

void ShellScreen::Resize(TerminalSize size) {
  if (size == size_) return;
  size_ = size;
  vterm_set_size(vt_, size.rows, size.columns);
}

std::string ShellScreen::Repaint() const {
  // One update, from a cleared screen: the rest of each row is left as the clear made it.
  std::string out = "\x1b[?2026h\x1b[?25l\x1b[0m\x1b[2J";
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
    if (end > 0) out += "\x1b[" + std::to_string(row + 1) + "H";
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
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(out, cell.chars[i]);
      }
      col += cell.width > 1 ? cell.width : 1;
    }
  }
  VTermState* state = vterm_obtain_state(vt_);
  VTermPos cursor{};
  vterm_state_get_cursorpos(state, &cursor);
  AppendRendition(PenOf(state), out);
  out += "\x1b[" + std::to_string(cursor.row + 1) + ";" + std::to_string(cursor.col + 1) + "H";
  if (props_.cursorVisible) out += "\x1b[?25h";
  out += "\x1b[?2026l";
  return out;
}

}  // namespace host
