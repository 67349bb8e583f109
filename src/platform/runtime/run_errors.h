#pragma once
// The run-time's error numbers and their names, as the report at the end of a program gives
// them ("Runtime error 2 (file not found)"); io_error.h tells when each comes.
#include <cstdint>
#include <string_view>

namespace rt {

namespace io {
constexpr uint16_t FileNotFound = 2;
constexpr uint16_t PathNotFound = 3;
constexpr uint16_t TooManyOpenFiles = 4;
constexpr uint16_t AccessDenied = 5;
constexpr uint16_t InvalidHandle = 6;
constexpr uint16_t InvalidAccessCode = 12;
constexpr uint16_t InvalidDrive = 15;
constexpr uint16_t DiskReadError = 100;
constexpr uint16_t DiskWriteError = 101;
constexpr uint16_t NotAssigned = 102;
constexpr uint16_t NotOpen = 103;
constexpr uint16_t NotOpenForInput = 104;
constexpr uint16_t NotOpenForOutput = 105;
constexpr uint16_t CriticalBase = 150;
constexpr uint16_t WriteProtected = 150;
constexpr uint16_t DriveNotReady = 152;
constexpr uint16_t PrinterOutOfPaper = 159;
constexpr uint16_t DeviceWriteFault = 160;
}  // namespace io

// The name of an error number; "I/O error" for a number without one.
std::string_view IoErrorText(uint16_t code);

}  // namespace rt
