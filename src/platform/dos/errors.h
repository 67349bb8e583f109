#pragma once
#include <cstdint>

namespace dos {

// The DOS error codes, as INT 21h returns them in AX with the carry flag set.
enum class Error : uint16_t {
  None = 0x00,
  InvalidFunction = 0x01,
  FileNotFound = 0x02,
  PathNotFound = 0x03,
  TooManyOpenFiles = 0x04,
  AccessDenied = 0x05,
  InvalidHandle = 0x06,
  McbDestroyed = 0x07,
  InsufficientMemory = 0x08,
  InvalidBlock = 0x09,
  BadEnvironment = 0x0A,
  BadFormat = 0x0B,
  InvalidAccessCode = 0x0C,
  InvalidData = 0x0D,
  InvalidDrive = 0x0F,
  CurrentDirectory = 0x10,  // the current directory cannot be removed
  NotSameDevice = 0x11,
  NoMoreFiles = 0x12,
  // 13h-1Fh: the critical-error codes plus 13h, as function 59h reports them after a failure
  WriteProtected = 0x13,
  DriveNotReady = 0x15,
  SeekError = 0x19,
  GeneralFailure = 0x1F,
  FileExists = 0x50,
  FailOnInt24 = 0x53,  // the critical-error handler answered "fail"
};

constexpr uint16_t Code(Error e) {
  return uint16_t(e);
}

// A result and the error that stopped it.
template <typename T>
struct Result {
  Error error = Error::None;
  T value{};

  Result(T v) : value(v) {}      // NOLINT: a value is a success
  Result(Error e) : error(e) {}  // NOLINT: an error is a failure
  bool ok() const { return error == Error::None; }
};

}  // namespace dos
