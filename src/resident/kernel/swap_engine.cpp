// The swapping engine's part of the kernel: the exchanges of the SwapArea with the copy's store
// around each pop-up, with the vector table, the program's memory block and the mouse's event
// handler traded along; the swap file check before a pop-up; the entries of the first copy and
// of the stay; the release of the store.
#include <cstring>

#include "platform/runtime/interrupts.h"
#include "resident/kernel/dos_calls.h"
#include "resident/kernel/swap_store.h"

namespace resident::detail {

namespace {

constexpr uint8_t LastBlock = 0x5A;
constexpr uint16_t McbSizeWord = 3;
constexpr uint8_t MessageAttribute = 0x70;
constexpr uint8_t MessageRow = 24;
constexpr uint16_t HiddenSystem = 0x06;
constexpr uint16_t BeepByte = 0x07;

void SwapMouseHandler(Kernel k, uint16_t mask, FarPtr handler, bool keep) {
  KernelBlock& b = k.b();
  Registers r;
  r.ax = rt::mouse_fn::SwapHandler;
  r.cx = mask;
  r.es = handler.seg;
  r.dx = handler.off;
  k.m.Interrupt(rt::MouseInt, r);
  if (keep) {
    b.savedMouseHandler = {r.es, r.dx};
    b.savedMouseMask = r.cx;
  }
}

FarPtr ProgramMcb(const KernelBlock& b) {
  return {uint16_t(b.programPsp - 1), 0};
}

void GiveBackBlock(Kernel k) {
  KernelBlock& b = k.b();
  k.m.memory().SetByte(ProgramMcb(b), b.keptBlockType);
  k.m.memory().SetWord(ProgramMcb(b) + McbSizeWord, b.keptBlockSize);
}

void GiveBackMouse(Kernel k) {
  KernelBlock& b = k.b();
  if (b.mousePresent) SwapMouseHandler(k, b.savedMouseMask, b.savedMouseHandler, false);
}

}  // namespace

const SwapStore& StoreOf(const KernelBlock& b) {
  if (b.swapModes & swap_mode::Ems) return EmsStore;
  if (b.swapModes & swap_mode::Xms) return XmsStore;
  return DiskStore;
}

bool ExchangeImage(Kernel k) {
  return StoreOf(k.b()).exchange(k);
}

void SwapFieldsStart(KernelBlock& b) {
  b.ShowSwapMessages = 1;
  b.messageAttribute = MessageAttribute;
  b.messageRow = MessageRow;
  b.fileAttributes = HiddenSystem;
  b.beep = BeepByte;
  std::memcpy(b.swappingIn, SwappingInText, sizeof b.swappingIn);
  std::memcpy(b.swappingOut, SwappingOutText, sizeof b.swappingOut);
  std::memcpy(b.fatalText, FatalSwapText, sizeof b.fatalText);
}

void RefusalBeep(Kernel k) {
  dos_call::WriteHandle(k.m, 1, k.AddressOf(&k.b().beep), 1);
}

bool SwapFileCheck(Kernel k) {
  KernelBlock& b = k.b();
  if (b.SwapActive == 1) StoreOf(b).check(k);
  if (b.SwapError == 0) return true;
  RefusalBeep(k);
  return false;
}

bool SwapIn(Kernel k, Registers&) {
  KernelBlock& b = k.b();
  if (b.SwapActive != 1 || b.SwappedIn != 0) return true;
  if (b.mousePresent) SwapMouseHandler(k, 0, {}, true);
  if (b.ShowSwapMessages == 1) ShowSwapMessage(k, b.swappingIn);
  b.SwappedIn = 0xFF;
  b.keptBlockType = k.m.memory().Byte(ProgramMcb(b));
  b.keptBlockSize = k.m.memory().Word(ProgramMcb(b) + McbSizeWord);
  k.m.memory().SetByte(ProgramMcb(b), LastBlock);
  k.m.memory().SetWord(ProgramMcb(b) + McbSizeWord, b.ProgramParagraphs);
  ExchangeIvt(k.m, k.segment);
  SetPopupHandlers(k);
  bool in = ExchangeImage(k);
  if (b.ShowSwapMessages == 1) RestoreMessageRow(k);
  if (in) return true;
  // Nothing of the image came in: the interrupted program's world goes back as it was.
  ExchangeIvt(k.m, k.segment);
  GiveBackBlock(k);
  b.SwappedIn = 0;
  GiveBackMouse(k);
  return false;
}

void SwapOut(Kernel k) {
  KernelBlock& b = k.b();
  if (b.SwapActive != 1 || b.SwappedIn == 0) return;
  if (b.ShowSwapMessages == 1) ShowSwapMessage(k, b.swappingOut);
  SetPopupHandlers(k);
  // The interrupted program's bytes are in the store: without them it cannot go on, and bringing
  // them back without storing the image would lose MORVEL's only copy.
  if (!ExchangeImage(k)) FatalSwapError(k);
  ExchangeIvt(k.m, k.segment);
  GiveBackBlock(k);
  if (b.ShowSwapMessages == 1) RestoreMessageRow(k);
  b.SwappedIn = 0;
  GiveBackMouse(k);
}

void ReleaseSwapStorage(Kernel k, bool afterFailedCopy) {
  KernelBlock& b = k.b();
  if (b.SwapActive != 1 && !afterFailedCopy) return;
  StoreOf(b).release(k);
}

void InitialSwapOut(Kernel k, Registers& r) {
  KernelBlock& b = k.b();
  bool ok = StoreOf(b).firstCopy(k);
  if (ok) b.SwapActive = 1;
  SaveIvt(k.m, k.segment);
  r.ax = ok ? 1 : 0;
}

void StayResidentSwapped(Kernel k, Registers& r) {
  KernelBlock& b = k.b();
  Registers keep;
  keep.ah(rt::dos_fn::Keep);
  keep.al(r.al());
  keep.dx = uint16_t(k.segment + (b.swapAreaStart + 15) / 16 - b.programPsp);
  dos_call::Call(k.m, keep);
}

}  // namespace resident::detail
