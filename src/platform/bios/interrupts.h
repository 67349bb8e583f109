#pragma once
#include <cstdint>

namespace bios {

// The interrupts the BIOS serves, and those it calls for programs to hook, by number.
constexpr uint8_t PrintScreenInt = 0x05;
constexpr uint8_t TimerIrqInt = 0x08;     // IRQ 0
constexpr uint8_t KeyboardIrqInt = 0x09;  // IRQ 1
constexpr uint8_t VideoInt = 0x10;
constexpr uint8_t DiskInt = 0x13;
constexpr uint8_t SerialInt = 0x14;
constexpr uint8_t KeyboardInt = 0x16;
constexpr uint8_t PrinterInt = 0x17;
constexpr uint8_t CtrlBreakInt = 0x1B;  // called by the keyboard handler on Ctrl-Break
constexpr uint8_t UserTickInt = 0x1C;   // called by the timer handler on every tick

}  // namespace bios
