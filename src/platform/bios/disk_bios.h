#pragma once
#include <cstdint>

#include "platform/machine/machine.h"

namespace bios {

// INT 13h status codes a drive can be given.
namespace disk {
constexpr uint8_t Ok = 0x00;
constexpr uint8_t BadCommand = 0x01;
constexpr uint8_t WriteProtected = 0x03;  // only writes fail
constexpr uint8_t Timeout = 0x80;         // the drive is not ready: every transfer fails
}  // namespace disk

// Makes INT 13h report status for every later transfer on a drive (00h-03h floppies, 80h-83h
// hard disks) until it is set back to disk::Ok. The status lives in the BIOS's ROM area of
// guest memory, so it belongs to the machine. Other drive numbers are ignored.
void SetDiskFault(machine::Machine& m, uint8_t drive, uint8_t status);

}  // namespace bios
