#pragma once
#include <cstddef>
#include <cstdint>

namespace drivers {

// Memory a driver keeps outside the PC's mebibyte (the expanded memory manager's pages, the XMS
// driver's extended memory): host bytes that no program can address but through the driver's
// calls, zero at power-on. The driver's routine owns it, so it lives as long as the machine.
//
// The bytes are the host's zero pages until first written: a machine with megabytes of
// expanded or extended memory costs only what its programs use of them, as on a PC whose
// memory is there whether used or not, but unlike a host process, which pays for every page
// it touches. (A page only read stays the host's shared zero page.)
class DriverMemory {
 public:
  explicit DriverMemory(size_t bytes);
  ~DriverMemory();
  DriverMemory(const DriverMemory&) = delete;
  DriverMemory& operator=(const DriverMemory&) = delete;

  size_t Size() const { return size_; }
  uint8_t* At(size_t offset) { return bytes_ + offset; }

 private:
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
};

}  // namespace drivers
