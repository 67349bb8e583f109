#pragma once
#include <cstdint>

namespace dos {

// The interrupts DOS serves, and those it calls for programs to hook, by number.
constexpr uint8_t TerminateInt = 0x20;
constexpr uint8_t DosInt = 0x21;               // the DOS functions
constexpr uint8_t TerminateAddressInt = 0x22;  // where a program returns to; never called
constexpr uint8_t BreakInt = 0x23;             // Ctrl-C
constexpr uint8_t CriticalInt = 0x24;          // the critical-error handler
constexpr uint8_t IdleInt = 0x28;              // called while console input waits
constexpr uint8_t FastOutputInt = 0x29;
constexpr uint8_t MultiplexInt = 0x2F;

// INT 21h AH, this DOS's own: close handle BX, dropping the file a create was making on it, so
// that the file that stood under its name stays.
constexpr uint8_t DropFunction = 0x6F;

}  // namespace dos
