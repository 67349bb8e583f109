#pragma once
#include <cstdint>

namespace machine {

enum class Adapter : uint8_t { Mda, Cga, Ega, EgaMono, Mcga, Vga };

// What kind of PC this is. Fixed when the machine is built.
struct Config {
  Adapter adapter = Adapter::Vga;
  uint8_t rows = 25;  // 25, 43 (EGA, VGA) or 50 (VGA)
  uint8_t initialMode =
      0;  // the text mode at power-on: 0 = the adapter's own (7 on MDA and EGA mono, else 3)
  bool enhancedKeyboard = true;  // a 101/102-key keyboard
  bool mouseDriver = false;      // a mouse and its driver on INT 33h; without one the vector is null
  bool networkShell = false;     // a NetWare shell answering INT 21h function E3h
  uint16_t emsKb = 0;            // expanded memory (INT 67h, the device EMMXXXX0) of this size; 0 = none
  uint16_t xmsKb = 0;            // extended memory behind an XMS driver (INT 2Fh 43h) of this size; 0 = none
  // For tests of work that a disk service is busy with: each BIOS disk transfer (INT 13h read,
  // write or verify) lasts this many timer ticks, with interrupts enabled and the machine polled
  // at each tick, as a BIOS waits for its disk controller. 0: at once.
  uint16_t diskOperationTicks = 0;
};

}  // namespace machine
