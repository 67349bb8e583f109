/*
 * Turns key-script text into a list of items (keys with their scan codes, tick waits, snaps), and
 * KEY=CHORD text into a key and the events that replace it. Both parsers split text with Tokenize
 * and give each token to Interpret, whose variant result carries either a meaning or an error. The
 * first error in text order ends the parse, with the line and column it came from. A script also
 * keeps the items made before the error.
 */
#include "host/headless/key_script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>
#include <variant>

namespace host {
namespace {

constexpr std::string_view TicksPrefix = "TICKS:";
constexpr std::string_view SnapName = "SNAP";
constexpr std::string_view AltPrefix = "ALT-";
constexpr std::string_view CtrlPrefix = "CTRL-";

// Each entry is a lone press or release, so a script can hold a modifier across several tokens:
// +CTRL, some keys, then -CTRL.
constexpr std::array<std::pair<std::string_view, KeyEvent>, 8> ModifierNames = {{
    {"+CTRL", {.key = Key::LeftCtrl, .action = KeyAction::Press}},
    {"-CTRL", {.key = Key::LeftCtrl, .action = KeyAction::Release}},
    {"+ALT", {.key = Key::LeftAlt, .action = KeyAction::Press}},
    {"-ALT", {.key = Key::LeftAlt, .action = KeyAction::Release}},
    {"+LSHIFT", {.key = Key::LeftShift, .action = KeyAction::Press}},
    {"-LSHIFT", {.key = Key::LeftShift, .action = KeyAction::Release}},
    {"+RSHIFT", {.key = Key::RightShift, .action = KeyAction::Press}},
    {"-RSHIFT", {.key = Key::RightShift, .action = KeyAction::Release}},
}};

// Positions count from 1 and in bytes, so a two-byte UTF-8 character moves the column of what
// follows it by two.
struct Token {
  std::string text{};  // as written (a string with its quotes)
  size_t line = 1;
  size_t column = 1;
  bool isString = false;
  std::string value{};  // a string's characters, escapes resolved
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The cast to uint8_t matters: toupper is undefined for a negative char, which bytes from 0x80 up
// can be.
std::string Upper(std::string_view s) {
  std::string upper(s);
  for (char& c : upper) c = char(std::toupper(uint8_t(c)));
  return upper;
}

ScriptError ErrorAt(const Token& token, std::string message) {
  return {.message = std::move(message), .token = token.text, .line = token.line, .column = token.column};
}

struct Tokens {
  std::vector<Token> tokens;
  std::optional<ScriptError> error;  // the tokens before it stand
};

// Splits the text into tokens; a string keeps its spaces. Stops at the first error.
Tokens Tokenize(std::string_view text) {
  Tokens out;
  std::vector<Token>& tokens = out.tokens;
  size_t line = 1, lineStart = 0;
  size_t i = 0;
  auto skipSpace = [&] {
    for (; i < text.size() && IsSpace(text[i]); ++i) {
      if (text[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    }
  };
  // Blanks are skipped before the first token and after each one, so the body always starts on a
  // token's first byte.
  for (skipSpace(); i < text.size(); skipSpace()) {
    Token token{.line = line, .column = i - lineStart + 1};
    size_t start = i;
    if (text[i] != '"') {
      while (i < text.size() && !IsSpace(text[i])) ++i;
      token.text = text.substr(start, i - start);
      tokens.push_back(std::move(token));
      continue;
    }
    token.isString = true;
    bool closed = false;
    // The loop's ++i still runs after the closing quote is seen, so i ends just past the quote and
    // the substr below includes it.
    for (++i; i < text.size() && !closed; ++i) {
      char c = text[i];
      if (c == '"') {
        closed = true;
      } else if (c == '\\') {
        // The bounds test comes first because the backslash may be the last byte of the text; then
        // it is reported as an unknown escape, and substr cuts the length to what is there.
        if (i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
          token.value += text[++i];
        } else {
          token.text = text.substr(start, i + 2 - start);
          out.error = ErrorAt(token, "unknown escape in string (only \\\" and \\\\)");
          return out;
        }
      } else {
        token.value += c;
      }
    }
    token.text = text.substr(start, i - start);
    if (!closed) {
      out.error = ErrorAt(token, "unterminated string");
      return out;
    }
    // Without this check "ab"F1 would pass as two tokens; the rest of the run is taken in so that
    // the error shows it whole.
    if (i < text.size() && !IsSpace(text[i])) {
      while (i < text.size() && !IsSpace(text[i])) ++i;
      token.text = text.substr(start, i - start);
      out.error = ErrorAt(token, "no space after the closing quote");
      return out;
    }
    tokens.push_back(std::move(token));
  }
  return out;
}

// ALT-x or CTRL-x: x a letter or a digit, or with anyCharacter any character of the US layout.
std::optional<KeyEvent> Chorded(std::string_view name, bool anyCharacter) {
  bool alt = name.starts_with(AltPrefix);
  bool ctrl = name.starts_with(CtrlPrefix);
  if (!alt && !ctrl) return std::nullopt;
  std::string_view rest = name.substr(alt ? AltPrefix.size() : CtrlPrefix.size());
  if (rest.size() != 1) return std::nullopt;
  // Lower case again, since callers pass the name in upper case and a capital would ask
  // KeyForCharacter for the shifted key.
  char x = char(std::tolower(uint8_t(rest[0])));
  if (!anyCharacter && !std::isalnum(uint8_t(x))) return std::nullopt;
  std::optional<KeyEvent> e = KeyForCharacter(x);
  if (!e || e->key == Key::Space) return std::nullopt;
  e->mods.alt = alt;
  e->mods.ctrl = ctrl;
  return e;
}

// A key name: one of the names, SHIFT-TAB, ALT-x or CTRL-x.
std::optional<KeyEvent> KeyToken(std::string_view upper, bool anyCharacter) {
  if (std::optional<Key> key = NamedKey(upper)) return KeyEvent{.key = *key};
  if (upper == "SHIFT-TAB") return KeyEvent{.key = Key::Tab, .mods = {.shift = true}};
  return Chorded(upper, anyCharacter);
}

struct Ticks {
  uint32_t count;
};
struct Snap {};
using Meaning = std::variant<std::vector<KeyEvent>, Ticks, Snap, ScriptError>;

// The UTF-8 character that starts at pos, pos moved past it; nothing for bytes that are no
// UTF-8 (a stray continuation byte, a cut sequence, an overlong form, a surrogate).
std::optional<char32_t> NextCharacter(std::string_view s, size_t& pos) {
  uint8_t lead = uint8_t(s[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // The lead byte's high bits give the length; 0 marks a continuation byte or a lead no sequence
  // has. pos moves only on success.
  size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || pos + length > s.size()) return std::nullopt;
  // The shift leaves just the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
  // C3 A9, 0xC3 gives 3, and 3 << 6 | 0x29 is 0xE9.
  char32_t c = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    uint8_t b = uint8_t(s[pos + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  // Indexed by length: the smallest value that needs that many bytes. C0 80 decodes to 0, below
  // 0x80, and is refused as overlong.
  constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < Least[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
  pos += length;
  return c;
}

// A string's characters as typed: ASCII by its keys, a character beyond it as the PC types one
// that no key gives (a character code page 437 lacks gives the guest nothing, and the bell).
Meaning TypeString(const Token& token) {
  std::vector<KeyEvent> keys;
  const std::string& s = token.value;
  for (size_t pos = 0; pos < s.size();) {
    std::optional<char32_t> c = NextCharacter(s, pos);
    if (!c) return ErrorAt(token, "the string is not UTF-8");
    std::optional<KeyEvent> e = *c < 0x80 ? KeyForCharacter(char(*c)) : std::nullopt;
    // A character from 0x80 up that IsTextCharacter refuses leaves e empty, and so ends in the
    // error below.
    if (*c >= 0x80 && IsTextCharacter(*c)) e = KeyForText(*c);
    if (!e) return ErrorAt(token, "no key of the keyboard types a character of this string");
    keys.push_back(*e);
  }
  return keys;
}

Meaning Interpret(const Token& token) {
  // Strings go first, so that "SNAP" in quotes is typed as four letters and not taken as the
  // command.
  if (token.isString) return TypeString(token);
  std::string upper = Upper(token.text);
  if (upper == SnapName) return Snap{};
  if (upper.starts_with(TicksPrefix)) {
    std::string_view digits = std::string_view(upper).substr(TicksPrefix.size());
    uint32_t count = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // from_chars stops at the first character that is no digit, so the end must be checked too:
    // TICKS:5x is refused for its x, TICKS:4294967296 for overflow. TICKS:0 is valid.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
      return ErrorAt(token, "bad TICKS count (a number of ticks, 0 to 4294967295)");
    }
    return Ticks{count};
  }
  for (const auto& [name, event] : ModifierNames) {
    if (upper == name) return std::vector<KeyEvent>{event};
  }
  if (std::optional<KeyEvent> e = KeyToken(upper, false)) return std::vector<KeyEvent>{*e};
  return ErrorAt(token, "unknown key name");
}

}  // namespace

std::string ScriptError::Text() const {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message + " '" +
         token + "'";
}

KeyScript ParseKeyScript(std::string_view text) {
  KeyScript script;
  Tokens tokens = Tokenize(text);
  // Declared outside the loop, so that ToScanCodes gets the same modifier state for every key of
  // the script, across tokens.
  ModifierState held;
  for (const Token& token : tokens.tokens) {
    Meaning meaning = Interpret(token);
    if (auto* error = std::get_if<ScriptError>(&meaning)) {
      script.error = *error;
      return script;
    }
    if (auto* ticks = std::get_if<Ticks>(&meaning)) {
      script.items.push_back({.kind = ScriptItemKind::Ticks, .ticks = ticks->count});
    } else if (std::holds_alternative<Snap>(meaning)) {
      script.items.push_back({.kind = ScriptItemKind::Snap});
    } else {
      // One item per key: "ab" adds two, and an empty string adds none.
      for (const KeyEvent& e : std::get<std::vector<KeyEvent>>(meaning)) {
        std::vector<ScanStep> steps = ToScanCodes(e, held);
        script.items.push_back({.kind = ScriptItemKind::Key, .key = e, .steps = std::move(steps)});
      }
    }
  }
  // Set last because the tokenizer's error lies after all the tokens it returned; an error in one
  // of those has already been reported above.
  script.error = tokens.error;
  return script;
}

SubstituteParse ParseSubstitute(std::string_view text) {
  // The first '=' that is not the character of ALT-= or CTRL-= divides the key from its chord.
  size_t split = std::string_view::npos;
  // In ALT-==F1 the '=' at 4 follows '-' and is passed over; the one at 5 splits, giving the key
  // ALT-= and the chord F1.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && (i == 0 || text[i - 1] != '-')) {
      split = i;
      break;
    }
  }
  Token whole{.text = std::string(text)};
  if (split == std::string_view::npos) return {.error = ErrorAt(whole, "expected KEY=CHORD")};

  size_t keyStart = 0;
  while (keyStart < split && IsSpace(text[keyStart])) ++keyStart;
  size_t keyEnd = split;
  while (keyEnd > keyStart && IsSpace(text[keyEnd - 1])) --keyEnd;
  Token keyToken{.text = std::string(text.substr(keyStart, keyEnd - keyStart)), .column = keyStart + 1};
  // Any character is allowed after ALT- or CTRL- here; the chord's tokens go through Interpret,
  // which takes only letters and digits there.
  std::optional<KeyEvent> key = KeyToken(Upper(keyToken.text), true);
  if (!key) return {.error = ErrorAt(keyToken, "unknown substitute key")};

  size_t chordStart = split + 1;
  Tokens tokens = Tokenize(text.substr(chordStart));
  if (tokens.error) {
    // Tokenize counted from the chord's start, so its columns are moved to the whole text: in
    // F1=XYZ chordStart is 3, and column 1 becomes 4.
    tokens.error->column += chordStart;
    return {.error = tokens.error};
  }
  Substitute substitute{.key = *key};
  for (Token& token : tokens.tokens) {
    token.column += chordStart;
    Meaning meaning = Interpret(token);
    if (auto* error = std::get_if<ScriptError>(&meaning)) return {.error = *error};
    // Ticks and Snap are the alternatives left, and neither can be part of a chord.
    auto* keys = std::get_if<std::vector<KeyEvent>>(&meaning);
    if (!keys) return {.error = ErrorAt(token, "a chord holds keys only")};
    substitute.chord.insert(substitute.chord.end(), keys->begin(), keys->end());
  }
  // Reached for nothing after the '=' and also for a chord of empty strings, which are valid
  // tokens without keys.
  if (substitute.chord.empty()) return {.error = ErrorAt(whole, "the chord has no keys")};
  return {.substitute = std::move(substitute)};
}

}  // namespace host
