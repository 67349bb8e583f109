#pragma once
#include <cstdint>
#include <string_view>

namespace morvel {

class Morvel;

// The identity under which resident copies are registered and found.
constexpr std::string_view ProgramIdentity = "Morvel";

// A resident start: the hot-key file, the options (the unload option carried out), no second
// copy, the pop-up bound to the hot key, the copy registered, the user told, and the program
// staying resident. Returns only when it could not go resident.
void ResidentStart(Morvel& m);

// The options of a resident start; "-r" unloads the resident copy and ends the program.
void CheckOptions(Morvel& m);
void UnloadResident(Morvel& m);
// Ends the program when a copy is resident already.
void CheckNotInstalled(Morvel& m);
// HotkeyCode and HotkeyText from "MRVHOTK.CFG" in the current directory, or the defaults.
void ReadHotkeyFile(Morvel& m);

// Up to four hexadecimal digits, in either case; a character that is no digit counts as 0, and
// a text of any other length gives 0.
uint16_t ParseHexCode(std::string_view text);

}  // namespace morvel
