#include "platform/drivers/driver_memory.h"

#include <sys/mman.h>

#include <new>

namespace drivers {

// An anonymous mapping: its pages are zero and take no memory until written. (A heap block of
// this size is zeroed by writing it whole, unless the allocator happens to map it afresh.)
DriverMemory::DriverMemory(size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
  void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
  bytes_ = static_cast<uint8_t*>(at);
}

DriverMemory::~DriverMemory() {
  if (bytes_) munmap(bytes_, size_);
}

}  // namespace drivers
