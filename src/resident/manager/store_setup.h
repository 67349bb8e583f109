#pragma once
// Each store's part of a swapping install: whether it can take the image, and taking it. A
// store taken has its fields of the KernelBlock set and swapModes naming it, for the kernel's
// first copy; false: nothing was taken.
#include <cstdint>
#include <string_view>

#include "datasegment/morvel.h"
#include "resident/kernel/kernel_block.h"

namespace resident::setup {

using morvel::Morvel;

// Bytes from the SwapArea's start to the end of the block a number of paragraphs from the PSP
// keeps; not above 0 when that end lies inside the kernel.
int64_t AreaBytes(Morvel& m, uint16_t paragraphs);

// Pages of expanded memory for SwapSize bytes (ems_setup.cpp).
bool TakeEms(Morvel& m, KernelBlock& b);
// A block of extended memory for SwapSize bytes (xms_setup.cpp).
bool TakeXms(Morvel& m, KernelBlock& b);
// The two swap files' names, where the drive has room for both at once, in whole clusters
// (disk_setup.cpp).
bool TakeSwapFiles(Morvel& m, KernelBlock& b, std::string_view swapFile1, std::string_view swapFile2);

}  // namespace resident::setup
