#pragma once
#include <cstdint>

#include "platform/dos/programs.h"
#include "platform/runtime/program.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text_file.h"

namespace hotkeys {

constexpr size_t DescriptionLength = 60;

#pragma pack(push, 1)
// MRVKEYS's data segment: the values kept while the dialog runs, and the hot-key file.
struct HotkeysData {
  uint8_t enhancedKeyboard;  // 1: keys are read through INT 16h function 10h
  uint8_t firstKey;          // a flag bit; the flag byte as it stood after ESC
  uint8_t secondKey;         // a flag bit, or a scan code
  uint8_t secondIsShift;     // 1: secondKey came from the flag byte
  uint8_t thirdKey;          // a flag bit, a scan code, or ENTER
  rt::Str<DescriptionLength> description;
  rt::TextFileRec hotkeyFile;
};
#pragma pack(pop)

// MRVKEYS as its procedures see it: the machine, the run-time and its data segment.
class Mrvkeys : public rt::Program {
 public:
  using rt::Program::Program;
  HotkeysData& data() const { return DataAs<HotkeysData>(); }
};

// The whole program: the dialog until the user confirms a sequence MORVEL can pop up on, the
// hot-key file, the closing text.
void HotkeySetup(Mrvkeys& p);

// The program as it is installed on drive C:.
dos::ProgramImage Image();

}  // namespace hotkeys
