#pragma once
#include <cstdint>

#include "platform/runtime/strings.h"
#include "platform/runtime/text_file.h"

namespace morvel {

#pragma pack(push, 1)
// A resident start: the hot key to pop up with, its name for the user, and the kind of TSR.
struct ResidencyState {
  uint16_t HotkeyCode;
  rt::Str<60> HotkeyText;
  uint8_t SwappingWanted;
  rt::TextFileRec hotkeyFile;
};
#pragma pack(pop)

}  // namespace morvel
