#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace drivers {

// Memory a driver keeps outside the PC's mebibyte (the expanded memory manager's pages, the XMS
// driver's extended memory): host bytes that no program can address but through the driver's
// calls, zero at power-on. The driver's routine owns it, so it lives as long as the machine.
class DriverMemory {
 public:
  explicit DriverMemory(size_t bytes) : bytes_(bytes) {}
  size_t Size() const { return bytes_.size(); }
  uint8_t* At(size_t offset) { return bytes_.data() + offset; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace drivers
