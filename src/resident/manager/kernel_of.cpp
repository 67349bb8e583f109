#include "resident/manager/kernel_of.h"

#include "datasegment/manager_state.h"
#include "datasegment/morvel.h"

namespace resident {

KernelBlock& Kernel(Morvel& m) {
  return m.memory().At<KernelBlock>(m.data().manager.kernel.kernelBlock);
}

}  // namespace resident
