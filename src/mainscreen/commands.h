#pragma once
#include <cstdint>

#include "mainscreen/reminder_screen.h"

namespace morvel {

class Morvel;

// The command keys of the main screen, by scan code.
namespace key {
constexpr uint8_t AltE = 0x12;
constexpr uint8_t AltC = 0x2E;
constexpr uint8_t F1 = 0x3B;
constexpr uint8_t F2 = 0x3C;
constexpr uint8_t F3 = 0x3D;
constexpr uint8_t F4 = 0x3E;
constexpr uint8_t F5 = 0x3F;
constexpr uint8_t F6 = 0x40;
constexpr uint8_t F7 = 0x41;
constexpr uint8_t F8 = 0x42;
constexpr uint8_t F9 = 0x43;
constexpr uint8_t F10 = 0x44;
}  // namespace key

// One extended key of the command loop: the command it names runs, and says what comes next.
// Keys that name no command wait for the next key.
AfterCommand RunCommand(Morvel& m, uint8_t scanCode);

}  // namespace morvel
