#include "host/shell_output.h"

#include <cstring>
#include <optional>

namespace host {
namespace {

constexpr char EscByte = 0x1B;
constexpr char Bel = 0x07;
constexpr std::string_view StringStarts = "]P_^X";  // ESC then these: OSC, DCS, APC, PM, SOS
constexpr size_t MaxHeld = 4096;  // a longer "sequence" is passed on rather than held

// DEC private modes.
constexpr uint32_t CursorKeysMode = 1;          // DECCKM
constexpr uint32_t KeypadMode = 66;             // DECNKM, as ESC = and ESC >
constexpr uint32_t FocusReportsMode = 1004;
constexpr uint32_t BracketedPasteMode = 2004;
constexpr uint32_t AlternateScreenModes[] = {47, 1047, 1049};

// The kitty protocol's CSI = flags ; mode u.
constexpr uint32_t SetAll = 1, SetBits = 2, ResetBits = 3;

bool IsFinal(char c) {
  return c >= 0x40 && c <= 0x7E;
}

// A decimal parameter; nothing when it holds anything but digits (or none).
std::optional<uint32_t> Number(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + uint32_t(c - '0');
  }
  return value;
}

// Parameter field of a ;-separated list, its default when empty or missing.
uint32_t Field(std::string_view parameters, size_t index, uint32_t fallback) {
  for (size_t i = 0; i < index; ++i) {
    size_t semicolon = parameters.find(';');
    if (semicolon == std::string_view::npos) return fallback;
    parameters.remove_prefix(semicolon + 1);
  }
  std::optional<uint32_t> value = Number(parameters.substr(0, parameters.find(';')));
  return value.value_or(fallback);
}

}  // namespace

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
  std::string joined;
  size_t heldSize = held_.size();
  std::string_view in = shellOutput;
  if (heldSize > 0) {
    joined = std::move(held_);
    held_.clear();
    joined.append(shellOutput);
    in = joined;
  }
  size_t pos = 0;
  while (pos < in.size()) {
    if (inString_) {
      // A string passes as it is, up to BEL or to the ESC that ends it (ST is ESC \).
      size_t end = pos;
      while (end < in.size() && in[end] != Bel && in[end] != EscByte) ++end;
      if (end < in.size() && in[end] == Bel) ++end;
      if (end < in.size() || (end > pos && in[end - 1] == Bel)) inString_ = false;
      out.toTerminal.append(in.substr(pos, end - pos));
      pos = end;
      continue;
    }
    const void* esc = std::memchr(in.data() + pos, EscByte, in.size() - pos);
    size_t at = esc ? size_t(static_cast<const char*>(esc) - in.data()) : in.size();
    out.toTerminal.append(in.data() + pos, at - pos);
    pos = at;
    if (pos == in.size()) break;
    size_t length = SequenceLength(in.substr(pos));
    if (length == 0) {
      // Cut off by the end of this output: held for the next call, but only once.
      if (pos < heldSize || in.size() - pos > MaxHeld) {
        out.toTerminal.append(in.substr(pos));
      } else {
        held_ = std::string(in.substr(pos));
      }
      break;
    }
    Sequence(in.substr(pos, length), out);
    pos += length;
  }
}

size_t ShellOutputFilter::SequenceLength(std::string_view in) const {
  if (in.size() < 2) return 0;
  char kind = in[1];
  if (kind == '[') {
    for (size_t i = 2; i < in.size(); ++i) {
      char c = in[i];
      if (IsFinal(c)) return i + 1;
      if (c < 0x20 || c > 0x3F) return i;  // not a control sequence: it passes up to the odd byte
    }
    return 0;
  }
  if (kind >= 0x20 && kind <= 0x2F) {
    // ESC, intermediates, a final: ESC ( B and the like.
    for (size_t i = 2; i < in.size(); ++i) {
      if (in[i] < 0x20 || in[i] > 0x2F) return i + 1;
    }
    return 0;
  }
  return 2;
}

void ShellOutputFilter::Sequence(std::string_view sequence, Result& out) {
  char kind = sequence[1];
  if (kind == '[') {
    Csi(sequence, out);
    return;
  }
  if (sequence.size() == 2 && StringStarts.find(kind) != std::string_view::npos) {
    inString_ = true;
  } else if (sequence.size() == 2 && kind == 'c') {
    Reset();  // the terminal's own modes are reset with it: the host sets its own again
    out.terminalReset = true;
  } else if (sequence.size() == 2 && kind == '=') {
    keyModes_.keypadApplication = true;
  } else if (sequence.size() == 2 && kind == '>') {
    keyModes_.keypadApplication = false;
  }
  out.toTerminal.append(sequence);
}

void ShellOutputFilter::Csi(std::string_view sequence, Result& out) {
  char final = sequence.back();
  std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  if (IsFinal(final) && !parameters.empty()) {
    char marker = parameters[0];
    if (final == 'u' && (marker == '>' || marker == '<' || marker == '=' || marker == '?')) {
      KittyKeyboard(sequence, out);
      return;
    }
    if (marker == '?' && (final == 'h' || final == 'l' || final == 's' || final == 'r')) {
      PrivateModes(sequence, out);
      return;
    }
    if (parameters == "!" && final == 'p') keyModes_ = {};  // DECSTR: the key modes to their defaults
  }
  out.toTerminal.append(sequence);
}

void ShellOutputFilter::PrivateModes(std::string_view sequence, Result& out) {
  out.privateModes = true;
  char final = sequence.back();
  std::string_view list = sequence.substr(3, sequence.size() - 4);
  bool set = final == 'h';
  bool any = final == 'h' || final == 'l';
  std::string kept;
  bool dropped = false;
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = list.substr(start, end - start);
    start = end + 1;
    std::optional<uint32_t> mode = Number(item);
    // The host keeps bracketed paste and focus reports on for itself, whatever the shell asks.
    auto track = [&](bool& current, bool& saved) {
      if (any) current = set;
      if (final == 's') saved = current;
      if (final == 'r') current = saved;
      dropped = true;
    };
    if (mode == BracketedPasteMode) {
      track(bracketedPaste_, savedBracketedPaste_);
      continue;
    }
    if (mode == FocusReportsMode) {
      track(focusReports_, savedFocusReports_);
      continue;
    }
    if (any && mode == CursorKeysMode) keyModes_.cursorKeysApplication = set;
    if (any && mode == KeypadMode) keyModes_.keypadApplication = set;
    for (uint32_t alternate : AlternateScreenModes) {
      if (!any || mode != alternate) continue;
      if (set && !alternateScreen_) alternateStack_ = {};  // a fresh alternate screen, with no flags
      alternateScreen_ = set;
    }
    if (!kept.empty()) kept += ';';
    kept += item;
  }
  if (!dropped) {
    out.toTerminal.append(sequence);
  } else if (!kept.empty()) {
    out.toTerminal += "\x1b[?";
    out.toTerminal += kept;
    out.toTerminal += final;
  }
}

void ShellOutputFilter::KittyKeyboard(std::string_view sequence, Result& out) {
  // None of these reach the terminal: the host's own flags stay as the host pushed them.
  std::string_view parameters = sequence.substr(3, sequence.size() - 4);
  switch (sequence[2]) {
    case '>': Stack().Push(Field(parameters, 0, 0) & KittyFlagsSupported); break;
    case '<': Stack().Pop(Field(parameters, 0, 1)); break;
    case '=': {
      uint32_t flags = Field(parameters, 0, 0) & KittyFlagsSupported;
      uint32_t current = Stack().Current();
      switch (Field(parameters, 1, SetAll)) {
        case SetAll: Stack().Set(flags); break;
        case SetBits: Stack().Set(current | flags); break;
        case ResetBits: Stack().Set(current & ~flags); break;
        default: break;
      }
      break;
    }
    case '?': out.replies += "\x1b[?" + std::to_string(Stack().Current()) + "u"; break;
    default: break;
  }
}

void ShellOutputFilter::Reset() {
  keyModes_ = {};
  bracketedPaste_ = savedBracketedPaste_ = false;
  focusReports_ = savedFocusReports_ = false;
  alternateScreen_ = false;
  mainStack_ = {};
  alternateStack_ = {};
  inString_ = false;
}

}  // namespace host
