/*
 * Checks the sentence that tells the user which key pops MORVEL up. A row gives an optional
 * substitute definition, the chord it stands for and whether the terminal reports modifiers alone;
 * SubstituteKeyName takes the name from the definition, and PopUpKeyLine chooses between that name
 * and the chord's own. The sentence is compared whole, closing newline included.
 */
#include "host/shell/pop_up_key.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/keys/key_decoder.h"

namespace host {
namespace {

// The key the line names: the substitute key as the user named it, and in a terminal that
// reports modifiers alone, the chord it stands for, which is MORVEL's real hot key.
TEST(PopUpKeyLine, NamesTheKeyThatPopsMorvelUpInThisTerminal) {
  const std::vector<KeyEvent> ctrlLeftShift = DefaultSubstitute().chord;
  const std::vector<KeyEvent> altRightShift = {{.key = Key::RightAlt, .action = KeyAction::Press},
                                               {.key = Key::RightShift, .action = KeyAction::Press},
                                               {.key = Key::RightShift, .action = KeyAction::Release},
                                               {.key = Key::RightAlt, .action = KeyAction::Release}};
  // M keeps KeyEvent's default action, as a key struck between the modifier's press and release.
  const std::vector<KeyEvent> withALetter = {{.key = Key::LeftAlt, .action = KeyAction::Press},
                                             {.key = Key::M},
                                             {.key = Key::LeftAlt, .action = KeyAction::Release}};
  struct Case {
    std::optional<std::string> substitute;
    std::vector<KeyEvent> chord;
    bool kitty;
    std::string key;
    const char* intent;
  };
  // The name is what stands before the separating equals sign, without the spaces around it and in
  // the user's own case. In "CTRL-==+CTRL" the first equals sign belongs to the key and the second
  // separates, so a split at the first would give "CTRL-".
  const Case cases[] = {
      {std::nullopt, ctrlLeftShift, false, "Ctrl-]", "the default substitute key"},
      {"F12=+ALT +RSHIFT -RSHIFT -ALT", altRightShift, false, "F12", "the user's substitute key"},
      {" ctrl-t = +ALT +RSHIFT -RSHIFT -ALT", altRightShift, false, "ctrl-t", "as the user typed it"},
      {"CTRL-==+CTRL +LSHIFT -LSHIFT -CTRL", ctrlLeftShift, false, "CTRL-=", "a key that is the equals sign"},
      {std::nullopt, ctrlLeftShift, true, "Ctrl-Left Shift", "kitty: the hot key itself"},
      {"F12=+ALT +RSHIFT -RSHIFT -ALT", altRightShift, true, "Alt-Right Shift", "kitty: the user's chord"},
      {"F11=+ALT M -ALT", withALetter, true, "F11", "kitty: a chord with a key the line cannot name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PopUpKeyLine(SubstituteKeyName(c.substitute), c.chord, c.kitty),
              "morvel: in this terminal " + c.key + " pops MORVEL up; `exit` ends the session.\n")
        << c.intent;
  }
}

}  // namespace
}  // namespace host
