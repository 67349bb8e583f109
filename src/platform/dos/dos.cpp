#include "platform/dos/dos.h"

#include "platform/dos/kernel.h"

namespace dos {

Dos::Dos(machine::Machine& m, Settings settings)
    : kernel_(std::make_unique<Kernel>(m, std::move(settings))) {}

Dos::~Dos() = default;

void Dos::InstallProgram(std::string_view dosPath, ProgramImage image) {
  kernel_->InstallProgram(dosPath, std::move(image));
}

void Dos::AddDevice(std::string_view name) {
  kernel_->AddDevice(name);
}

ExecResult Dos::Exec(std::string_view dosPath, std::string_view tail) {
  return kernel_->HostExec(dosPath, tail);
}

machine::FarPtr Dos::InDosAddress() const {
  return {DataSegment, InDosOffset};
}
machine::FarPtr Dos::CriticalErrorAddress() const {
  return kernel_->CriticalErrorAddress();
}
uint16_t Dos::CurrentPsp() const {
  return kernel_->CurrentPsp();
}

}  // namespace dos
