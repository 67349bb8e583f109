#pragma once
// The stores a swapped-out image waits in while no pop-up runs: expanded memory
// (ems_store.cpp), an extended-memory block with two places (xms_store.cpp), or the two swap
// files (disk_store.cpp). Each is the same few procedures over the store's fields of the
// KernelBlock; which store a copy has, its swapModes say, read for that in StoreOf alone.
#include <cstdint>

#include "resident/kernel/kernel_internal.h"

namespace resident::detail {

struct SwapStore {
  // The SwapArea copied into the store once, at the install; false when it could not be.
  bool (*firstCopy)(Kernel k);
  // Memory and store trade their bytes; false only when nothing was traded (an EMS page could
  // not be mapped, or swap file 2 could not be written whole or swap file 1 opened), the reason
  // in SwapError.
  bool (*exchange)(Kernel k);
  // Before a pop-up: SwapError 0 when the store can still give the image back, else the reason.
  // A store that cannot lose the image leaves SwapError as its exchanges left it.
  void (*check)(Kernel k);
  // The store given back: its memory to its manager, or its files deleted.
  void (*release)(Kernel k);
};

extern const SwapStore EmsStore;
extern const SwapStore XmsStore;
extern const SwapStore DiskStore;

// The store the block's swapModes name: EMS, else XMS, else the swap files.
const SwapStore& StoreOf(const KernelBlock& b);

// Memory and store trade their bytes, through the copy's store.
bool ExchangeImage(Kernel k);

// The stop when an exchange can be neither carried out nor undone: the message on the message
// row, and the machine waits for the user's restart.
[[noreturn]] void FatalSwapError(Kernel k);

// The extended-memory block for an image of that many bytes: two places, the second one byte
// past the first image, each of the image rounded up to an even count.
uint16_t XmsBlockKb(uint32_t swapSize);

// Swap file 2 written once beside swap file 1, as every exchange writes it, and deleted again;
// false when it could not be written whole.
bool SwapFileTwoFits(Kernel k);

}  // namespace resident::detail
