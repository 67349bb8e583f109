#include "platform/bios/bios.h"

#include "platform/bios/bda.h"

namespace bios {

void InstallBios(machine::Machine& m) {
  m.memory().SetByte(DummyIret, machine::IretOpcode);
  for (int n = 0; n < 256; ++n) m.SetVector(uint8_t(n), DummyIret);
  m.memory().SetWord(bda::MemorySizeKb, 640);
  InstallVideoBios(m);
  InstallKeyboardBios(m);
  InstallTimerBios(m);
  InstallServiceBios(m);
}

}  // namespace bios
