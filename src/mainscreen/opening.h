#pragma once
#include <cstdint>
#include <string_view>

#include "mainscreen/after_command.h"
#include "store/event_file.h"

namespace morvel {

class Morvel;

// The event file of a visit whose command line names none.
constexpr std::string_view DefaultEventFile = "c:\\comevent";

// Opens the current event file for the visit: the first-run set-up when it cannot be opened,
// then the header read and the password asked. False when the user left with ESC, at the
// set-up's days notice (no file is created then) or at the password prompt.
bool OpenVisitFile(Morvel& m);

// Every byte of a password is doubled in the header, so a byte of 80h and above would come back
// changed and could never be matched at the prompt, and a control character could double into
// a line end (05h into LF) or the end-of-file marker (0Dh into 1Ah): such a password is refused.
bool StorablePassword(std::string_view password);

// Whether a file of that name is there: false only when DOS finds no such file or path (a file
// that is there but cannot be opened is no missing file).
bool EventFileExists(Morvel& m, std::string_view name);

// F6's option 6: the typed file becomes the current one; the visit opens it afresh.
AfterCommand SwitchEventFile(Morvel& m, std::string_view name);

}  // namespace morvel
