#pragma once
#include <cstdint>
#include <string>

#include "datasegment/morvel.h"
#include "platform/bios/bios.h"
#include "platform/machine/machine.h"
#include "platform/runtime/console.h"
#include "platform/runtime/heap.h"

namespace testing_support {

// A bare PC with its BIOS and a MORVEL data segment, without DOS: enough for the screen layer,
// the console and the key input. Keys are queued as scan codes before the code under test runs;
// a key wait with nothing queued stops the machine (MachineStop with status 3).
struct MorvelOnBareMachine {
  static constexpr uint16_t DataSegment = 0x2000;
  static constexpr uint16_t HeapSegment = 0x3000;
  static constexpr uint16_t HeapEndSegment = 0x9000;

  explicit MorvelOnBareMachine(machine::Config config = {}) : mach(config), m(mach, DataSegment) {
    bios::InstallBios(mach);
    mach.memory().Fill(machine::FarPtr{DataSegment, 0}.Linear(), 0x10000, 0);
    m.console().Init();
    m.heap().Init({HeapSegment, 0}, {HeapEndSegment, 0});
  }

  // A key as a keyboard sends it: make, then break.
  void Press(uint8_t scan) {
    mach.QueueScanCode(scan);
    mach.QueueScanCode(uint8_t(scan | 0x80));
  }
  void PressExtended(uint8_t scan) {  // a grey key: E0-prefixed make and break
    mach.QueueScanCode(0xE0);
    mach.QueueScanCode(scan);
    mach.QueueScanCode(0xE0);
    mach.QueueScanCode(uint8_t(scan | 0x80));
  }
  // Lower-case letters, digits, space, ENTER (\r), ESC (\x1b) and backspace (\b).
  void Type(const std::string& text);

  // The character and attribute at a 1-based screen position of the colour text page.
  uint8_t CharAt(int row, int column) const {
    return mach.memory().Byte({0xB800, uint16_t(((row - 1) * 80 + column - 1) * 2)});
  }
  uint8_t AttrAt(int row, int column) const {
    return mach.memory().Byte({0xB800, uint16_t(((row - 1) * 80 + column - 1) * 2 + 1)});
  }
  std::string RowText(int row, int column, int count) const {
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(char(CharAt(row, column + i)));
    return s;
  }

  machine::Machine mach;
  morvel::Morvel m;
};

}  // namespace testing_support
