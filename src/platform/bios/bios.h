#pragma once
#include "platform/machine/machine.h"

namespace bios {

// Where the BIOS's routines live: each service in its own range of segment F000h.
constexpr uint16_t RomSegment = 0xF000;
constexpr machine::FarPtr DummyIret{RomSegment, 0xFF53};  // every unused vector points here
constexpr uint16_t VideoRoutines = 0x1000;                // F000:1000-1FFF
constexpr uint16_t KeyboardRoutines = 0x2000;             // F000:2000-2FFF
constexpr uint16_t TimerRoutines = 0x3000;                // F000:3000-3FFF
constexpr uint16_t ServiceRoutines = 0x4000;              // F000:4000-4FFF (INT 05h, 13h, 14h, 17h)

// Ctrl-Alt-Del restarts a PC. Here it ends the machine (machine::MachineStop) with this status,
// whatever runs: the only way out of a program that waits for the user to restart, as one that
// met a fatal error does.
constexpr int RestartStatus = 71;

// Power-on: every vector to an IRET, then each service installs its handlers and its part of
// the data area, as a PC leaves them for the machine's adapter and keyboard.
void InstallBios(machine::Machine& m);

void InstallVideoBios(machine::Machine& m);     // INT 10h, the video part of the data area, the CRTC
void InstallKeyboardBios(machine::Machine& m);  // INT 09h, INT 16h, the keyboard part of the data area
void InstallTimerBios(machine::Machine& m);     // INT 08h, INT 1Ch left at the IRET

// Nothing but the BIOS's own handlers sits on the timer: INT 08h and INT 1Ch point where the
// BIOS put them. Then a tick does nothing but count, and ticks that passed while the machine
// slept can be counted at once (CatchUpTicks) instead of each being delivered.
bool TimerUnhooked(const machine::Machine& m);
// Counts `ticks` ticks in the data area as the timer handler would one by one: the count at
// 0040:006C goes forward, starting again after midnight with the midnight flag set.
void CatchUpTicks(machine::Machine& m, uint64_t ticks);
void InstallServiceBios(machine::Machine& m);  // INT 05h, 13h, 14h, 17h

// What became of a keyboard byte the host queued (by the serial Machine::QueueScanCode gave):
// whether the BIOS's own INT 09h handler read it, or a hook in front of it kept it (a resident
// program's hot key). Seen is known as soon as the handler has read the byte; not seen only once
// the byte's INT 09h chain has returned.
enum class ScanFate : uint8_t {
  Waiting,        // not delivered yet, or its INT 09h chain still runs without the BIOS's read
  SeenByBios,     // the BIOS's handler read it
  NotSeenByBios,  // delivered, and the chain returned without the BIOS's handler reading it
  Unknown,        // a serial not given yet, or older than the last Machine::ScanTracksKept
};
ScanFate FateOf(const machine::Machine& m, uint64_t serial);

}  // namespace bios
