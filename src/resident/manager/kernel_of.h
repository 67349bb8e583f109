#pragma once
// The manager finds its KernelBlock again from nothing but the data segment, which keeps the
// block's address; the swapping set-up and the routines of the TSR manager both go through it.
#include "resident/kernel/kernel_block.h"

namespace morvel {
class Morvel;
}

namespace resident {

using morvel::Morvel;

KernelBlock& Kernel(Morvel& m);

}  // namespace resident
