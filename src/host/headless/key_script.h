#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys/key_decoder.h"
#include "host/keys/scancodes.h"

namespace host {

// The headless key script: whitespace-separated tokens, names in any case.
//   "text"            types its characters (\" and \\ inside are a quote and a backslash), in
//                     UTF-8: one beyond ASCII goes as code page 437 (Alt and keypad digits);
//                     one code page 437 lacks rings the bell and is dropped
//   ESC ENTER TAB BKSP SPACE UP DOWN LEFT RIGHT PGUP PGDN HOME END INS DEL F1 .. F12 SHIFT-TAB
//   ALT-x CTRL-x      x a letter or a digit
//   +CTRL -CTRL +ALT -ALT +LSHIFT -LSHIFT +RSHIFT -RSHIFT   a modifier pressed or released alone
//   TICKS:n           n timer ticks pass
//   SNAP              the screen is printed
// Each key is its make and break codes through port 60h, as a keyboard would send them, with
// the modifiers it needs pressed around it unless the script holds them.

enum class ScriptItemKind : uint8_t { Key, Ticks, Snap };

struct ScriptItem {
  ScriptItemKind kind = ScriptItemKind::Key;
  KeyEvent key{};                 // Key
  std::vector<ScanStep> steps{};  // Key: its scan codes, given the modifiers held at that point
  uint32_t ticks = 0;             // Ticks
  bool operator==(const ScriptItem&) const = default;
};

struct ScriptError {
  std::string message{};  // what is wrong, e.g. "unknown key name"
  std::string token{};    // the token as written
  size_t line = 1;        // where the token starts, counted from 1
  size_t column = 1;
  // "line 2, column 7: unknown key name 'FOO'"
  std::string Text() const;
};

struct KeyScript {
  std::vector<ScriptItem> items{};
  std::optional<ScriptError> error{};  // set: items holds what came before the bad token
};

KeyScript ParseKeyScript(std::string_view text);

// A substitute key and its chord, as --substitute gives them: KEY=TOKENS, for instance
// "CTRL-]=+CTRL +LSHIFT -LSHIFT -CTRL". KEY is a key name of the script, or ALT-x or CTRL-x
// for any character x of the US layout; TOKENS are script tokens that stand for keys.
struct SubstituteParse {
  std::optional<Substitute> substitute{};
  std::optional<ScriptError> error{};
};

SubstituteParse ParseSubstitute(std::string_view text);

}  // namespace host
