// The swapping install: the store chosen, taken and given its first copy.
#include "resident/manager/swap_setup.h"

#include "platform/runtime/exit_chain.h"
#include "resident/kernel/dos_calls.h"
#include "resident/kernel/swap_store.h"
#include "resident/manager/kernel_of.h"
#include "resident/manager/store_setup.h"

namespace resident {

namespace {

using machine::Registers;

constexpr std::string_view CopyFailed = "Error attempting to swap memory - program aborting\r\n";

detail::Kernel KernelOf(Morvel& m) {
  return {m.machine(), m.data().manager.kernel.kernelBlock.seg};
}

// The first copy through the kernel's entry; a failure ends the program. Whatever store was
// taken for it goes back first, so nothing of the copy stays behind.
void FirstCopy(Morvel& m) {
  Registers r;
  m.machine().Call(m.data().manager.kernel.initialSwapOut, r);
  if (r.ax == 1) return;
  detail::ReleaseSwapStorage(KernelOf(m), true);
  dos_call::WriteStdout(m.machine(), CopyFailed);
  rt::Halt(m, 1);
}

}  // namespace

int64_t setup::AreaBytes(Morvel& m, uint16_t paragraphs) {
  FarPtr end{uint16_t(m.psp() + paragraphs), 0};
  return int64_t(end.Linear()) - int64_t(m.data().manager.kernel.swapAreaStart.Linear());
}

bool SetUpSwapping(Morvel& m, FarPtr keptEnd, std::string_view swapFile1, std::string_view swapFile2) {
  ManagerState& s = m.data().manager;
  KernelBlock& b = Kernel(m);
  s.swapFile1 = swapFile1;
  s.swapFile2 = swapFile2;
  uint16_t estimate = uint16_t(m.runtime().process.stackSegment - m.psp());
  bool emsWanted = CanSwapToEms(m, estimate);
  bool xmsWanted = !emsWanted && CanSwapToXms(m, estimate);
  int64_t size = int64_t(keptEnd.Linear()) - int64_t(s.kernel.swapAreaStart.Linear());
  if (size <= 0) return false;
  b.SwapSize = uint32_t(size);

  // A memory store that cannot be taken leaves the swap files.
  if ((emsWanted && setup::TakeEms(m, b)) || (xmsWanted && setup::TakeXms(m, b))) {
    FirstCopy(m);
    return true;
  }
  if (!setup::TakeSwapFiles(m, b, swapFile1, swapFile2)) return false;
  FirstCopy(m);
  // A drive may give a file more than the clusters it reports (a host folder's larger blocks, a
  // network drive's own): the copy stays only where swap file 2 is seen to fit beside it.
  detail::Kernel k = KernelOf(m);
  if (!detail::SwapFileTwoFits(k)) {
    detail::ReleaseSwapStorage(k);
    b.SwapActive = 0;
    return false;
  }
  return true;
}

}  // namespace resident
