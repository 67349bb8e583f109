/*
 * Looks keys up in the header's tables by linear search, from key to sequence and back; the first
 * matching row wins, so KeyCodeOf(Key::Home) gives the row with tilde 1, not rxvt's 7, while
 * TildeKey(7) still finds Home.
 */
#include "host/keys/key_vocabulary.h"

namespace host {
namespace {

template <typename Matches>
std::optional<Key> KeyWhere(Matches matches) {
  for (const KeyCode& row : KeyCodes) {
    if (matches(row)) return row.key;
  }
  return std::nullopt;
}

}  // namespace

const KeyCode* KeyCodeOf(Key key) {
  for (const KeyCode& row : KeyCodes) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

std::optional<Key> LetterKey(char letter) {
  // Zero marks a field the row lacks: unguarded, a letter of 0 would match Insert, the first row
  // without one.
  if (letter == 0) return std::nullopt;
  return KeyWhere([&](const KeyCode& row) { return row.letter == letter; });
}

std::optional<Key> TildeKey(uint32_t number) {
  if (number == 0) return std::nullopt;
  return KeyWhere([&](const KeyCode& row) { return row.tilde == number; });
}

std::optional<Key> KittyKey(uint32_t number) {
  if (number == 0) return std::nullopt;
  return KeyWhere([&](const KeyCode& row) { return row.kitty == number; });
}

const KeypadCode* KeypadCodeOf(char32_t character) {
  for (const KeypadCode& row : KeypadCodes) {
    // Through uint8_t, so that a signed char cannot sign-extend.
    if (char32_t(uint8_t(row.character)) == character) return &row;
  }
  return nullptr;
}

const KeypadCode* KeypadCodeOfKitty(uint32_t number) {
  for (const KeypadCode& row : KeypadCodes) {
    if (row.kitty == number) return &row;
  }
  return nullptr;
}

}  // namespace host
