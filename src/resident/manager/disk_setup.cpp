// The swap files' set-up: their names kept in the KernelBlock, where they fit there, and room on
// their drive for both files at once, since an exchange is at its fullest while swap file 2 is
// written: swap file 1 stands whole beside it until swap file 2 is closed.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/runtime/interrupts.h"
#include "resident/kernel/dos_calls.h"
#include "resident/manager/store_setup.h"

namespace resident {

namespace {

using machine::Machine;
using machine::Registers;
namespace dos_fn = rt::dos_fn;

constexpr int MaxSwapNameChars = SwapNameBytes - 1;

void StoreName(char (&to)[SwapNameBytes], std::string_view name) {
  std::memset(to, 0, sizeof to);
  std::memcpy(to, name.data(), std::min<size_t>(name.size(), MaxSwapNameChars));
}

// The drive's space as function 36h gives it: free bytes (sectors per cluster x bytes per sector
// x free clusters, -1 for a bad drive) and the bytes of one cluster.
struct DriveSpace {
  int64_t freeBytes = -1;
  int64_t clusterBytes = 1;
};

// The space of the drive a swap file name names (or the current drive).
DriveSpace SpaceFor(Machine& m, std::string_view name) {
  uint8_t drive;  // 1 = A:
  if (name.size() >= 2 && name[1] == ':') {
    drive = uint8_t(std::toupper(uint8_t(name[0])) - 'A' + 1);
  } else {
    drive = uint8_t(dos_call::Function(m, dos_fn::CurrentDrive).al() + 1);
  }
  Registers r;
  r.ah(dos_fn::FreeSpace);
  r.dl(drive);
  r = dos_call::Call(m, r);
  DriveSpace space;
  if (r.ax == dos_fn::InvalidDrive) return space;
  space.clusterBytes = std::max<int64_t>(int64_t(r.ax) * r.cx, 1);
  space.freeBytes = space.clusterBytes * r.bx;
  return space;
}

// A file takes whole clusters, the last one only partly used.
int64_t ClusteredBytes(uint32_t size, int64_t clusterBytes) {
  return (int64_t(size) + clusterBytes - 1) / clusterBytes * clusterBytes;
}

}  // namespace

bool setup::TakeSwapFiles(Morvel& m, KernelBlock& b, std::string_view swapFile1, std::string_view swapFile2) {
  if (swapFile1.empty() || swapFile2.empty() || swapFile1.size() > MaxSwapNameChars ||
      swapFile2.size() > MaxSwapNameChars) {
    return false;
  }
  StoreName(b.swapFile1, swapFile1);
  StoreName(b.swapFile2, swapFile2);
  b.swapModes = 0;
  DriveSpace before = SpaceFor(m.machine(), swapFile1);
  return before.freeBytes >= 2 * ClusteredBytes(b.SwapSize, before.clusterBytes);
}

}  // namespace resident
