// The copies of the program in memory: a doubly linked list of their instance records, the
// newest first, found through the instance query that the newest copy's keyboard-service hook
// answers.
#include <cstddef>
#include <string>

#include "datasegment/manager_state.h"
#include "datasegment/morvel.h"
#include "platform/bios/bda.h"
#include "platform/runtime/interrupts.h"
#include "resident/manager/tsr_manager.h"

namespace resident {

namespace {

FarPtr SelfAddress(Morvel& m) {
  return {m.data().manager.kernel.kernelBlock.seg, uint16_t(offsetof(KernelBlock, instance))};
}

InstanceRecord& RecordAt(Morvel& m, FarPtr at) {
  return m.memory().At<InstanceRecord>(at);
}

// The identity a record names, read through its name pointer: a length byte and the text.
std::string IdentityAt(Morvel& m, FarPtr name) {
  auto& mem = m.memory();
  uint8_t length = mem.Byte(name);
  std::string text;
  for (uint32_t i = 1; i <= length; ++i) text.push_back(char(mem.Byte(name + i)));
  return text;
}

}  // namespace

void SetRemoteProc(Morvel& m, FarPtr procedure) {
  KernelBlock& b = Kernel(m);
  InstanceRecord& record = b.instance;
  if (procedure.IsNull()) {
    record.remoteEntry = {};
    return;
  }
  record.remoteEntry = HandlerAddress(b, m.data().manager.kernel.kernelBlock.seg, Handler::RemoteEntry);
  uint8_t slot = 0;
  if (!AllocatePopupSlot(m, procedure, CurrentStack(m), slot)) {
    record.remoteEntry = {};
    return;
  }
  b.RemoteSlot = slot;
}

void RegisterInstance(Morvel& m, std::string_view identity, FarPtr remoteProcedure) {
  KernelBlock& b = Kernel(m);
  InstanceRecord& record = b.instance;
  if (record.active) {
    SetRemoteProc(m, remoteProcedure);
    return;
  }
  FarPtr self = SelfAddress(m);
  FarPtr head = LocateInstances(m);
  if (!head.IsNull()) {
    RecordAt(m, head).previous = self;
    record.next = head;
  } else {
    record.next = {};
  }
  record.identity = identity;  // cut to 20 characters
  record.name = self + uint32_t(offsetof(InstanceRecord, identity));
  record.previous = {};
  record.reserved = InstanceReserved;
  record.kernelBlock = m.data().manager.kernel.kernelBlock;
  record.active = 1;
  SetRemoteProc(m, remoteProcedure);
}

void UnregisterInstance(Morvel& m) {
  UnlinkInstance(m.memory(), Kernel(m).instance);
}

FarPtr LocateInstances(Morvel& m) {
  auto& mem = m.memory();
  FarPtr remembered = mem.Far(bios::bda::InterApplication);
  mem.SetFar(bios::bda::InterApplication, {});
  machine::Registers query;
  query.ax = InstanceQuery;
  query.es = 0;
  query.di = 0;
  m.machine().Interrupt(rt::KeyboardInt, query);
  FarPtr head;
  if (query.ax == InstanceAnswer(InstanceQuery)) {
    head = {query.es, query.di};
    if (head.IsNull()) {
      machine::Registers byArea;
      byArea.ax = InstanceQueryByArea;
      m.machine().Interrupt(rt::KeyboardInt, byArea);
      if (byArea.ax == InstanceAnswer(InstanceQueryByArea)) head = mem.Far(bios::bda::InterApplication);
    }
  }
  mem.SetFar(bios::bda::InterApplication, remembered);
  return head;
}

FarPtr FindInstance(Morvel& m, std::string_view identity) {
  for (FarPtr at = LocateInstances(m); !at.IsNull(); at = RecordAt(m, at).next) {
    if (IdentityAt(m, RecordAt(m, at).name) == identity) return at;
  }
  return {};
}

bool IsInstalled(Morvel& m, std::string_view identity) {
  return !FindInstance(m, identity).IsNull();
}

}  // namespace resident
