#include "platform/runtime/io_error.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/exit_chain.h"
#include "platform/runtime/interrupts.h"
#include "platform/runtime/program.h"

namespace rt {

namespace {

constexpr std::string_view Elided = "...";

}  // namespace

void HoldName(char (&to)[NameBytes], std::string_view name) {
  constexpr size_t Room = NameBytes - 1;
  std::memset(to, 0, NameBytes);
  if (name.size() <= Room) {
    std::memcpy(to, name.data(), name.size());
    return;
  }
  std::memcpy(to, Elided.data(), Elided.size());
  std::memcpy(to + Elided.size(), name.data() + name.size() - (Room - Elided.size()), Room - Elided.size());
}

uint16_t IoResult(const Program& p) {
  IoState& io = p.runtime().io;
  uint16_t code = io.pending;
  io.pending = 0;
  return code;
}

void RunError(const Program& p, uint16_t code, std::string_view where) {
  ExitState& e = p.runtime().exit;
  e.errorCode = code;
  HoldName(e.errorFile, where);
  Halt(p, uint8_t(code));
}

uint16_t CallDos(const Program& p, machine::Registers& r) {
  IoState& io = p.runtime().io;
  io.criticalCode = 0;
  p.machine().Interrupt(DosInt, r);
  uint8_t critical = io.criticalCode;
  io.criticalCode = 0;
  if (r.Carry() && r.ax >= io::CriticalBase) return r.ax;  // already translated by a resident filter
  if (critical) return uint16_t(io::CriticalBase + critical - 1);
  return r.Carry() ? r.ax : 0;
}

void SetIoError(const Program& p, uint16_t code, std::string_view where) {
  IoState& io = p.runtime().io;
  if (io.pending || code == 0) return;
  io.pending = code;
  HoldName(io.pendingFile, where);
}

void FinishIo(const Program& p, IoMode mode) {
  IoState& io = p.runtime().io;
  if (mode != IoMode::Tested || !io.pending) return;
  uint16_t code = io.pending;
  io.pending = 0;
  RunError(p, code, std::string_view(io.pendingFile, strnlen(io.pendingFile, NameBytes)));
}

}  // namespace rt
