#include "platform/machine/memory.h"

#include <algorithm>
#include <stdexcept>

#include "platform/machine/fault.h"

namespace machine {

void Memory::Read(uint32_t linear, std::span<uint8_t> out) const {
  linear &= Size - 1;
  if (linear + out.size() <= Size) {
    std::memcpy(out.data(), bytes_ + linear, out.size());
    return;
  }
  for (size_t i = 0; i < out.size(); ++i) out[i] = bytes_[(linear + i) & (Size - 1)];
}

void Memory::Write(uint32_t linear, std::span<const uint8_t> in) {
  linear &= Size - 1;
  if (linear + in.size() <= Size) {
    std::memcpy(bytes_ + linear, in.data(), in.size());
    return;
  }
  for (size_t i = 0; i < in.size(); ++i) bytes_[(linear + i) & (Size - 1)] = in[i];
}

void Memory::Fill(uint32_t linear, uint32_t count, uint8_t value) {
  linear &= Size - 1;
  if (linear + count <= Size) {
    std::memset(bytes_ + linear, value, count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) bytes_[(linear + i) & (Size - 1)] = value;
}

void Memory::Move(uint32_t to, uint32_t from, uint32_t count) {
  to &= Size - 1;
  from &= Size - 1;
  if (to + count <= Size && from + count <= Size) {
    std::memmove(bytes_ + to, bytes_ + from, count);
    return;
  }
  if (to > from) {
    for (uint32_t i = count; i-- > 0;) bytes_[(to + i) & (Size - 1)] = bytes_[(from + i) & (Size - 1)];
  } else {
    for (uint32_t i = 0; i < count; ++i) bytes_[(to + i) & (Size - 1)] = bytes_[(from + i) & (Size - 1)];
  }
}

void Memory::PastTheTop() {
  throw Fault("guest structure runs past the top of memory");
}

}  // namespace machine
