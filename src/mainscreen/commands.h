#pragma once
#include <cstdint>

#include "mainscreen/after_command.h"

namespace morvel {

class Morvel;

// One extended key of the command loop: the command it names runs, and says what comes next.
// Keys that name no command wait for the next key.
AfterCommand RunCommand(Morvel& m, uint8_t scanCode);

}  // namespace morvel
