#include "host/shell/pop_up_key.h"

#include <optional>

namespace host {

namespace {

constexpr std::string_view DefaultSubstituteName = "Ctrl-]";

// A modifier as MORVEL's own hot key lines name it, by the BIOS's flags: one Ctrl and one Alt,
// two Shifts.
std::optional<std::string_view> ModifierName(Key key) {
  switch (key) {
    case Key::LeftCtrl:
    case Key::RightCtrl: return "Ctrl";
    case Key::LeftAlt:
    case Key::RightAlt: return "Alt";
    case Key::LeftShift: return "Left Shift";
    case Key::RightShift: return "Right Shift";
    default: return KeyName(key);
  }
}

// The keys the chord presses, in order ("Ctrl-Left Shift"); none when one has no name.
std::optional<std::string> ChordName(const std::vector<KeyEvent>& chord) {
  std::string name;
  for (const KeyEvent& e : chord) {
    if (e.action == KeyAction::Release) continue;
    std::optional<std::string_view> key = ModifierName(e.key);
    if (!key) return std::nullopt;
    if (!name.empty()) name += '-';
    name += *key;
  }
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

std::string PopUpKeyLine(std::string_view substituteKey, const std::vector<KeyEvent>& chord,
                         bool kittyTerminal) {
  std::string key(substituteKey);
  if (kittyTerminal) {
    if (std::optional<std::string> hotKey = ChordName(chord)) key = *hotKey;
  }
  return "morvel: in this terminal " + key + " pops MORVEL up; `exit` ends the session.\n";
}

std::string SubstituteKeyName(const std::optional<std::string>& option) {
  if (!option) return std::string(DefaultSubstituteName);
  // The first '=' that is not the character of ALT-= or CTRL-= ends the key, as the option is
  // read.
  size_t split = 0;
  while (split < option->size() && !((*option)[split] == '=' && (split == 0 || (*option)[split - 1] != '-')))
    ++split;
  std::string_view key = std::string_view(*option).substr(0, split);
  while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  return std::string(key);
}

}  // namespace host
