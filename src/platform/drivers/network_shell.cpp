#include "platform/drivers/network_shell.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace drivers {

namespace {

using machine::FarPtr;
using machine::Machine;
using machine::Memory;
using machine::Registers;

constexpr uint8_t DosVector = 0x21;
constexpr char Signature[4] = {'N', 'E', 'T', 'X'};
constexpr uint8_t NotLoggedInAccessLevel = 0x00;

// Packet layouts: the length word, then the sub-function (request) or the answer (reply).
constexpr uint16_t LengthBytes = 2;
constexpr uint16_t SubfunctionBytes = 1;

void SetObjectNumber(NetworkShellBlock& b, uint8_t accessLevel, uint32_t objectNumber) {
  b.accessLevel = accessLevel;
  for (int i = 0; i < 4; ++i) b.objectNumber[i] = uint8_t(objectNumber >> (24 - 8 * i));
}

uint8_t GetAccessLevel(Memory& mem, const NetworkShellBlock& b, FarPtr reply) {
  if (mem.Word(reply) < AccessLevelReplyBytes) return BinderyFailure;
  FarPtr answer = reply + LengthBytes;
  mem.SetByte(answer, b.accessLevel);
  for (uint32_t i = 0; i < 4; ++i) mem.SetByte(answer + 1 + i, b.objectNumber[i]);
  return BinderySuccess;
}

uint8_t BinderyService(Memory& mem, const NetworkShellBlock& b, FarPtr request, FarPtr reply) {
  if (mem.Word(request) < SubfunctionBytes) return BinderyFailure;
  if (mem.Byte(request + LengthBytes) != GetBinderyAccessLevel) return BinderyFailure;
  return GetAccessLevel(mem, b, reply);
}

void ShellHook(Machine& m, Registers& r) {
  NetworkShellBlock& b = NetworkShellState(m.memory());
  if (r.ah() != BinderyServices) {
    m.CallHandler(b.nextInt21, r);
    return;
  }
  r.al(BinderyService(m.memory(), b, {r.ds, r.si}, {r.es, r.di}));
}

}  // namespace

NetworkShellBlock& NetworkShellState(Memory& mem) {
  return mem.At<NetworkShellBlock>({NetworkShellSegment, 0});
}
const NetworkShellBlock& NetworkShellState(const Memory& mem) {
  return mem.At<NetworkShellBlock>({NetworkShellSegment, 0});
}

bool NetworkShellLoaded(const Memory& mem) {
  return std::memcmp(NetworkShellState(mem).signature, Signature, sizeof Signature) == 0;
}

void InstallNetworkShell(Machine& m) {
  if (NetworkShellLoaded(m.memory())) return;  // a second hook would chain to itself
  NetworkShellBlock& b = NetworkShellState(m.memory());
  std::copy(std::begin(Signature), std::end(Signature), b.signature);
  b.nextInt21 = m.Vector(DosVector);
  SetObjectNumber(b, NotLoggedInAccessLevel, 0);
  m.InstallRoutine(NetworkShellEntry, [&m](Registers& r) { ShellHook(m, r); });
  m.SetVector(DosVector, NetworkShellEntry);
}

bool NetworkLogIn(Machine& m, uint32_t objectNumber) {
  if (objectNumber == 0 || !NetworkShellLoaded(m.memory())) return false;
  SetObjectNumber(NetworkShellState(m.memory()), LoggedInAccessLevel, objectNumber);
  return true;
}

bool NetworkLogOut(Machine& m) {
  if (!NetworkShellLoaded(m.memory())) return false;
  SetObjectNumber(NetworkShellState(m.memory()), NotLoggedInAccessLevel, 0);
  return true;
}

}  // namespace drivers
