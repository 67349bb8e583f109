#include "platform/drivers/ems.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/drivers/driver_memory.h"

namespace drivers {

namespace {

using machine::FarPtr;
using machine::Machine;
using machine::Memory;
using machine::Registers;

constexpr EmsMapping Unmapped{EmsNoHandle, 0};
constexpr uint16_t CharacterDeviceWithIoctl = 0xC000;
constexpr FarPtr EndOfChain{0xFFFF, 0xFFFF};

// The manager's pages, reached only through the frame.
class EmsMemory {
 public:
  explicit EmsMemory(uint16_t pages) : bytes_(size_t(pages) * EmsPageBytes) {}
  uint16_t Pages() const { return uint16_t(bytes_.Size() / EmsPageBytes); }
  uint8_t* Page(uint16_t n) { return bytes_.At(size_t(n) * EmsPageBytes); }

 private:
  DriverMemory bytes_;
};

// One call's view: the block in guest memory, the frame, the pages behind them.
struct Ems {
  EmsBlock& block;
  Memory& mem;
  EmsMemory& pages;
};

uint16_t PagesOf(const Machine& m) {
  return uint16_t(std::min<uint32_t>(m.config().emsKb / EmsPageKb, EmsMaxPages));
}

bool ValidHandle(const Ems& e, uint16_t handle) {
  return handle < EmsHandles && e.block.handles[handle].inUse;
}

uint8_t* FrameBytes(Ems& e, uint8_t physical) {
  return e.mem.Data(EmsFramePage(physical).Linear(), EmsPageBytes);
}

// The page of the manager's memory that is the handle's logical page.
std::optional<uint16_t> PageOf(const Ems& e, uint16_t handle, uint16_t logical) {
  for (uint16_t n = 0; n < e.pages.Pages(); ++n) {
    const EmsPageOwner& owner = e.block.owners[n];
    if (owner.handle == handle && owner.logicalPage == logical) return n;
  }
  return std::nullopt;
}

uint16_t FreePages(const Ems& e) {
  uint16_t free = 0;
  for (uint16_t n = 0; n < e.pages.Pages(); ++n) free += e.block.owners[n].handle == EmsFreePage;
  return free;
}

// The frame's bytes go back to the page mapped there, and the physical page is left unmapped.
// False when the mapping names a page that does not exist.
bool WriteBack(Ems& e, uint8_t physical) {
  EmsMapping& at = e.block.frame[physical];
  if (at == Unmapped) return true;
  auto page = PageOf(e, at.handle, at.logicalPage);
  at = Unmapped;
  if (!page) return false;
  std::memcpy(e.pages.Page(*page), FrameBytes(e, physical), EmsPageBytes);
  return true;
}

EmsStatus AllocatePages(Ems& e, uint16_t count, uint16_t& handle) {
  if (count == 0) return EmsStatus::ZeroPages;
  if (count > e.pages.Pages()) return EmsStatus::MorePagesThanExist;
  if (count > FreePages(e)) return EmsStatus::MorePagesThanFree;
  uint16_t h = 1;
  while (h < EmsHandles && e.block.handles[h].inUse) ++h;
  if (h == EmsHandles) return EmsStatus::NoMoreHandles;
  uint16_t logical = 0;
  for (uint16_t n = 0; n < e.pages.Pages() && logical < count; ++n) {
    if (e.block.owners[n].handle == EmsFreePage) e.block.owners[n] = {uint8_t(h), logical++};
  }
  e.block.handles[h] = {.inUse = 1, .mapSaved = 0, .pages = count, .savedMap = {}};
  handle = h;
  return EmsStatus::Ok;
}

EmsStatus MapPage(Ems& e, uint8_t physical, uint16_t handle, uint16_t logical) {
  if (!ValidHandle(e, handle)) return EmsStatus::InvalidHandle;
  if (physical >= EmsPhysicalPages) return EmsStatus::PhysicalPageOutOfRange;
  if (logical == EmsUnmap) return WriteBack(e, physical) ? EmsStatus::Ok : EmsStatus::InternalError;
  if (logical >= e.block.handles[handle].pages) return EmsStatus::LogicalPageOutOfRange;
  auto page = PageOf(e, handle, logical);
  if (!page) return EmsStatus::InternalError;
  const EmsMapping wanted{handle, logical};
  if (e.block.frame[physical] == wanted) return EmsStatus::Ok;
  bool consistent = true;
  for (uint8_t other = 0; other < EmsPhysicalPages; ++other) {
    if (e.block.frame[other] == wanted) consistent &= WriteBack(e, other);
  }
  consistent &= WriteBack(e, physical);
  std::memcpy(FrameBytes(e, physical), e.pages.Page(*page), EmsPageBytes);
  e.block.frame[physical] = wanted;
  return consistent ? EmsStatus::Ok : EmsStatus::InternalError;
}

EmsStatus ReleaseHandle(Ems& e, uint16_t handle) {
  if (!ValidHandle(e, handle)) return EmsStatus::InvalidHandle;
  EmsHandle& h = e.block.handles[handle];
  if (h.mapSaved) return EmsStatus::MapStillSaved;
  for (EmsMapping& at : e.block.frame) {
    if (at.handle == handle) at = Unmapped;
  }
  for (uint16_t n = 0; n < e.pages.Pages(); ++n) {
    if (e.block.owners[n].handle == handle) e.block.owners[n] = {EmsFreePage, 0};
  }
  h.pages = 0;
  if (handle != 0) h.inUse = 0;  // the operating system's handle stays, with no pages
  return EmsStatus::Ok;
}

EmsStatus SavePageMap(Ems& e, uint16_t handle) {
  if (!ValidHandle(e, handle)) return EmsStatus::InvalidHandle;
  EmsHandle& h = e.block.handles[handle];
  if (h.mapSaved) return EmsStatus::MapAlreadySaved;
  std::copy(std::begin(e.block.frame), std::end(e.block.frame), h.savedMap);
  h.mapSaved = 1;
  return EmsStatus::Ok;
}

EmsStatus RestorePageMap(Ems& e, uint16_t handle) {
  if (!ValidHandle(e, handle)) return EmsStatus::InvalidHandle;
  EmsHandle& h = e.block.handles[handle];
  if (!h.mapSaved) return EmsStatus::NoSavedMap;
  h.mapSaved = 0;
  bool consistent = true;
  for (uint8_t physical = 0; physical < EmsPhysicalPages; ++physical) {
    const EmsMapping saved = h.savedMap[physical];
    bool stillThere = ValidHandle(e, saved.handle) && saved.logicalPage < e.block.handles[saved.handle].pages;
    if (stillThere) {
      consistent &= MapPage(e, physical, saved.handle, saved.logicalPage) == EmsStatus::Ok;
    } else {
      consistent &= WriteBack(e, physical);
    }
  }
  return consistent ? EmsStatus::Ok : EmsStatus::InternalError;
}

void EmsService(Machine& m, EmsMemory& pages, Registers& r) {
  Ems e{EmsState(m.memory()), m.memory(), pages};
  EmsStatus status = EmsStatus::Ok;
  switch (EmsFunction(r.ah())) {
    case EmsFunction::GetStatus: break;
    case EmsFunction::GetPageFrame: r.bx = EmsFrameSegment; break;
    case EmsFunction::GetPageCounts:
      r.bx = FreePages(e);
      r.dx = pages.Pages();
      break;
    case EmsFunction::AllocatePages: {
      uint16_t handle = 0;
      status = AllocatePages(e, r.bx, handle);
      if (status == EmsStatus::Ok) r.dx = handle;
      break;
    }
    case EmsFunction::MapPage: status = MapPage(e, r.al(), r.dx, r.bx); break;
    case EmsFunction::ReleaseHandle: status = ReleaseHandle(e, r.dx); break;
    case EmsFunction::GetVersion: r.al(EmsVersion); break;
    case EmsFunction::SavePageMap: status = SavePageMap(e, r.dx); break;
    case EmsFunction::RestorePageMap: status = RestorePageMap(e, r.dx); break;
    default: status = EmsStatus::UndefinedFunction; break;
  }
  r.ah(uint8_t(status));
}

void ResetBlock(EmsBlock& b) {
  b = EmsBlock{};
  b.header.next = EndOfChain;
  b.header.attribute = CharacterDeviceWithIoctl;
  std::memcpy(b.header.name, EmsDeviceName, sizeof b.header.name);
  std::fill(std::begin(b.frame), std::end(b.frame), Unmapped);
  for (EmsHandle& h : b.handles) std::fill(std::begin(h.savedMap), std::end(h.savedMap), Unmapped);
  b.handles[0].inUse = 1;
  std::fill(std::begin(b.owners), std::end(b.owners), EmsPageOwner{EmsFreePage, 0});
}

}  // namespace

EmsBlock& EmsState(Memory& mem) {
  return mem.At<EmsBlock>({EmsSegment, 0});
}
const EmsBlock& EmsState(const Memory& mem) {
  return mem.At<EmsBlock>({EmsSegment, 0});
}

bool EmsLoaded(const Memory& mem) {
  return std::memcmp(EmsState(mem).header.name, EmsDeviceName, sizeof EmsState(mem).header.name) == 0;
}

void InstallEmsDriver(Machine& m, dos::Dos& dos) {
  uint16_t pages = PagesOf(m);
  if (pages == 0 || EmsLoaded(m.memory())) return;
  ResetBlock(EmsState(m.memory()));
  auto memory = std::make_shared<EmsMemory>(pages);
  m.InstallRoutine(EmsEntry, [&m, memory](Registers& r) { EmsService(m, *memory, r); });
  m.SetVector(EmsVector, EmsEntry);
  dos.AddDevice(EmsDeviceName);
}

}  // namespace drivers
