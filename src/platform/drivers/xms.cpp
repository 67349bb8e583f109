#include "platform/drivers/xms.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/drivers/driver_memory.h"

namespace drivers {

namespace {

using machine::FarPtr;
using machine::Machine;
using machine::Memory;
using machine::Registers;

constexpr char Signature[4] = {'X', 'M', 'S', '2'};
constexpr uint32_t KbBytes = 1024;
constexpr uint64_t ConventionalTop =
    machine::Memory::Size;  // the first address a handle-0 range may not reach
constexpr uint8_t MaxLockCount = 0xFF;

// One call's view: the block in guest memory, conventional memory, the driver's memory.
struct Xms {
  XmsBlock& block;
  Memory& mem;
  DriverMemory& memory;
};

uint16_t MemoryKb(const Xms& x) {
  return uint16_t(x.memory.Size() / KbBytes);
}

struct FreeMemory {
  uint16_t largestKb;
  uint16_t totalKb;
};

// The handle's block, when the handle is one in use whose range lies in the driver's memory.
XmsHandle* BlockOf(Xms& x, uint16_t handle) {
  if (handle == 0 || handle > XmsHandles) return nullptr;
  XmsHandle& h = x.block.handles[handle - 1];
  if (!h.inUse || uint32_t(h.startKb) + h.sizeKb > MemoryKb(x)) return nullptr;
  return &h;
}

// The holes between the blocks in use, in address order.
struct Hole {
  uint16_t startKb;
  uint16_t sizeKb;
};
std::vector<Hole> Holes(Xms& x) {
  std::vector<XmsHandle> used;
  for (uint16_t handle = 1; handle <= XmsHandles; ++handle) {
    if (XmsHandle* h = BlockOf(x, handle); h && h->sizeKb > 0) used.push_back(*h);
  }
  std::sort(used.begin(), used.end(),
            [](const XmsHandle& a, const XmsHandle& b) { return a.startKb < b.startKb; });
  std::vector<Hole> holes;
  uint32_t at = 0;
  for (const XmsHandle& h : used) {
    if (h.startKb > at) holes.push_back({uint16_t(at), uint16_t(h.startKb - at)});
    at = std::max<uint32_t>(at, uint32_t(h.startKb) + h.sizeKb);
  }
  if (at < MemoryKb(x)) holes.push_back({uint16_t(at), uint16_t(MemoryKb(x) - at)});
  return holes;
}

FreeMemory QueryFree(Xms& x) {
  FreeMemory free{0, 0};
  for (const Hole& hole : Holes(x)) {
    free.largestKb = std::max(free.largestKb, hole.sizeKb);
    free.totalKb = uint16_t(free.totalKb + hole.sizeKb);
  }
  return free;
}

uint16_t FreeHandles(const Xms& x) {
  return uint16_t(std::count_if(std::begin(x.block.handles), std::end(x.block.handles),
                                [](const XmsHandle& h) { return !h.inUse; }));
}

XmsError Allocate(Xms& x, uint16_t sizeKb, uint16_t& handle) {
  auto slot = std::find_if(std::begin(x.block.handles), std::end(x.block.handles),
                           [](const XmsHandle& h) { return !h.inUse; });
  if (slot == std::end(x.block.handles)) return XmsError::NoHandles;
  uint16_t startKb = 0;
  if (sizeKb > 0) {
    std::vector<Hole> holes = Holes(x);
    auto fit = std::find_if(holes.begin(), holes.end(), [&](const Hole& h) { return h.sizeKb >= sizeKb; });
    if (fit == holes.end()) return XmsError::AllAllocated;
    startKb = fit->startKb;
  }
  *slot = {.inUse = 1, .lockCount = 0, .startKb = startKb, .sizeKb = sizeKb};
  handle = uint16_t(slot - std::begin(x.block.handles) + 1);
  return XmsError::None;
}

XmsError Free(Xms& x, uint16_t handle) {
  XmsHandle* h = BlockOf(x, handle);
  if (!h) return XmsError::InvalidHandle;
  if (h->lockCount > 0) return XmsError::Locked;
  *h = {};
  return XmsError::None;
}

// Where one side of a move lies: in conventional memory at a linear address, or in the
// driver's memory at an offset.
struct Place {
  bool conventional;
  uint16_t handle;
  uint32_t at;
};

struct Side {
  uint16_t handle;
  uint32_t offset;
  XmsError badHandle;
  XmsError badOffset;
};

// The side's place, or the error of its handle or offset; `fits` tells whether the whole
// length lies inside.
XmsError Locate(Xms& x, const Side& side, uint32_t length, Place& place, bool& fits) {
  if (side.handle == 0) {
    FarPtr p{uint16_t(side.offset >> 16), uint16_t(side.offset)};
    uint64_t linear = uint64_t(p.seg) * 16 + p.off;  // not wrapped: above 1 MiB is the absent HMA
    if (linear >= ConventionalTop) return side.badOffset;
    place = {true, 0, uint32_t(linear)};
    fits = linear + length <= ConventionalTop;
    return XmsError::None;
  }
  XmsHandle* h = BlockOf(x, side.handle);
  if (!h) return side.badHandle;
  uint64_t size = uint64_t(h->sizeKb) * KbBytes;
  if (side.offset > size) return side.badOffset;
  place = {false, side.handle, uint32_t(h->startKb * KbBytes + side.offset)};
  fits = side.offset + uint64_t(length) <= size;
  return XmsError::None;
}

// A place's bytes; the range was checked to lie inside its memory.
uint8_t* Bytes(Xms& x, const Place& p, uint32_t length) {
  return p.conventional ? x.mem.Data(p.at, length) : x.memory.At(p.at);
}

XmsError Move(Xms& x, const XmsMoveRecord& move) {
  // The length must be even: the driver moves words.
  if (move.length % 2 != 0) return XmsError::InvalidLength;
  Place from{}, to{};
  bool sourceFits = false, destinationFits = false;
  Side source{move.sourceHandle, move.sourceOffset, XmsError::InvalidSourceHandle,
              XmsError::InvalidSourceOffset};
  Side destination{move.destinationHandle, move.destinationOffset, XmsError::InvalidDestinationHandle,
                   XmsError::InvalidDestinationOffset};
  if (XmsError e = Locate(x, source, move.length, from, sourceFits); e != XmsError::None) return e;
  if (XmsError e = Locate(x, destination, move.length, to, destinationFits); e != XmsError::None) return e;
  if (!sourceFits || !destinationFits) return XmsError::InvalidLength;
  // Overlapping moves are only sound when the source starts below the destination.
  bool sameMemory = from.conventional == to.conventional && from.handle == to.handle;
  bool overlap = from.at < uint64_t(to.at) + move.length && to.at < uint64_t(from.at) + move.length;
  if (sameMemory && overlap && from.at > to.at) return XmsError::InvalidOverlap;

  std::memmove(Bytes(x, to, move.length), Bytes(x, from, move.length), move.length);
  return XmsError::None;
}

XmsError Lock(Xms& x, uint16_t handle, uint32_t& address) {
  XmsHandle* h = BlockOf(x, handle);
  if (!h) return XmsError::InvalidHandle;
  if (h->lockCount == MaxLockCount) return XmsError::LockCountOverflow;
  ++h->lockCount;
  address = XmsBaseAddress + uint32_t(h->startKb) * KbBytes;
  return XmsError::None;
}

XmsError Unlock(Xms& x, uint16_t handle) {
  XmsHandle* h = BlockOf(x, handle);
  if (!h) return XmsError::InvalidHandle;
  if (h->lockCount == 0) return XmsError::NotLocked;
  --h->lockCount;
  return XmsError::None;
}

void ControlFunction(Machine& m, DriverMemory& memory, Registers& r) {
  Xms x{XmsState(m.memory()), m.memory(), memory};
  XmsError error = XmsError::None;
  switch (XmsFunction(r.ah())) {
    case XmsFunction::GetVersion:
      r.ax = XmsVersion;
      r.bx = XmsRevision;
      r.dx = 0;
      return;
    case XmsFunction::QueryFree: {
      FreeMemory free = QueryFree(x);
      r.ax = free.largestKb;
      r.dx = free.totalKb;
      r.bl(uint8_t(free.totalKb == 0 ? XmsError::AllAllocated : XmsError::None));
      return;
    }
    case XmsFunction::Allocate: {
      uint16_t handle = 0;
      error = Allocate(x, r.dx, handle);
      if (error == XmsError::None) r.dx = handle;
      break;
    }
    case XmsFunction::Free: error = Free(x, r.dx); break;
    case XmsFunction::Move: {
      XmsMoveRecord move;
      std::array<uint8_t, sizeof move> bytes;
      m.memory().Read(FarPtr{r.ds, r.si}.Linear(), bytes);
      std::memcpy(&move, bytes.data(), sizeof move);
      error = Move(x, move);
      break;
    }
    case XmsFunction::Lock: {
      uint32_t address = 0;
      error = Lock(x, r.dx, address);
      if (error == XmsError::None) {
        r.dx = uint16_t(address >> 16);
        r.bx = uint16_t(address);
      }
      break;
    }
    case XmsFunction::Unlock: error = Unlock(x, r.dx); break;
    case XmsFunction::HandleInfo: {
      XmsHandle* h = BlockOf(x, r.dx);
      if (!h) {
        error = XmsError::InvalidHandle;
        break;
      }
      r.bh(h->lockCount);
      r.bl(uint8_t(FreeHandles(x)));
      r.dx = h->sizeKb;
      break;
    }
    default: error = XmsError::NotImplemented; break;
  }
  r.ax = error == XmsError::None ? XmsSuccess : XmsFailure;
  if (error != XmsError::None) r.bl(uint8_t(error));
}

void MultiplexHook(Machine& m, Registers& r) {
  if (r.ah() == XmsMultiplexId && r.al() == XmsInstallCheck) {
    r.al(XmsInstalled);
  } else if (r.ah() == XmsMultiplexId && r.al() == XmsGetEntry) {
    r.es = XmsControlEntry.seg;
    r.bx = XmsControlEntry.off;
  } else {
    m.CallHandler(XmsState(m.memory()).nextInt2F, r);
  }
}

}  // namespace

XmsBlock& XmsState(Memory& mem) {
  return mem.At<XmsBlock>({XmsSegment, 0});
}
const XmsBlock& XmsState(const Memory& mem) {
  return mem.At<XmsBlock>({XmsSegment, 0});
}

bool XmsLoaded(const Memory& mem) {
  return std::memcmp(XmsState(mem).signature, Signature, sizeof Signature) == 0;
}

void InstallXmsDriver(Machine& m) {
  uint16_t kb = m.config().xmsKb;
  if (kb == 0 || XmsLoaded(m.memory())) return;  // a second hook would chain to itself
  XmsBlock& b = XmsState(m.memory());
  b = XmsBlock{};
  std::copy(std::begin(Signature), std::end(Signature), b.signature);
  b.nextInt2F = m.Vector(MultiplexVector);
  auto memory = std::make_shared<DriverMemory>(size_t(kb) * KbBytes);
  m.InstallRoutine(XmsHookEntry, [&m](Registers& r) { MultiplexHook(m, r); });
  m.InstallRoutine(XmsControlEntry, [&m, memory](Registers& r) { ControlFunction(m, *memory, r); });
  m.SetVector(MultiplexVector, XmsHookEntry);
}

}  // namespace drivers
