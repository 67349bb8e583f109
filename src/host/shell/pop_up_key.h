#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys/scancodes.h"

namespace host {

// The line the host prints over the shell under MORVEL's install lines, which tell of its hot
// key and of "MORVEL -r" as a PC has them: a legacy terminal never sends a modifier pressed
// alone, and the shell's prompt is no DOS prompt. It names the key that pops MORVEL up in this
// terminal (the substitute key, substituteKey as the user named it; in a terminal that reports
// the modifiers themselves, the hot key, which is the substitute's chord) and says that the
// shell's exit ends the session. Ended by '\n'.
std::string PopUpKeyLine(std::string_view substituteKey, const std::vector<KeyEvent>& chord,
                         bool kittyTerminal);

// The substitute key as the user named it in --substitute KEY=CHORD (KEY as typed), or the
// default one's name when the option is not given.
std::string SubstituteKeyName(const std::optional<std::string>& option);

}  // namespace host
