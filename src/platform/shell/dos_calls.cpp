#include "platform/shell/dos_calls.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/interrupts.h"
#include "platform/dos/psp.h"

namespace shell {

namespace {

using dos::DosFunction;
using dos::Error;
using machine::Registers;

// The sub-functions asked for, in AL.
constexpr uint8_t LoadAndRun = 0x00;         // of 4Bh
constexpr uint8_t DeviceInformation = 0x00;  // of 44h
constexpr uint8_t GetTime = 0x00;            // of 57h
constexpr uint8_t SetTime = 0x01;

constexpr uint16_t StandardOutput = 1;
constexpr uint16_t AllMemory = 0xFFFF;
constexpr uint16_t IsCharDevice = 0x0080;
constexpr uint16_t NoDrive = 0xFFFF;

Error ErrorOf(const Registers& r) {
  return r.Carry() ? Error(r.ax) : Error::None;
}

}  // namespace

DosCalls::DosCalls(machine::Machine& m, uint16_t dataSegment) : m_(m), segment_(dataSegment) {
  Registers r;
  r.ah(uint8_t(DosFunction::SetDta));
  r.ds = segment_;
  r.dx = Offset(&data().found);
  Call(r);
}

Registers DosCalls::Call(Registers r) {
  m_.Interrupt(dos::DosInt, r);
  return r;
}

uint16_t DosCalls::Offset(const void* field) const {
  return uint16_t(static_cast<const uint8_t*>(field) - reinterpret_cast<const uint8_t*>(&data()));
}

Registers DosCalls::WithName(char* field, std::string_view text) {
  std::memset(field, 0, PathBytes);
  std::memcpy(field, text.data(), std::min(text.size(), PathBytes - 1));
  Registers r;
  r.ds = segment_;
  r.dx = Offset(field);
  return r;
}

dos::Result<DosCalls::ProgramEnd> DosCalls::RunProgram(std::string_view path, std::string_view tail) {
  ShellData& d = data();
  uint8_t length = uint8_t(std::min<size_t>(tail.size(), dos::MaxTailLength));
  d.tail[0] = length;
  std::memcpy(d.tail + 1, tail.data(), length);
  d.tail[1 + length] = dos::TailEnd;
  d.block = dos::ExecBlock{};
  d.block.tail = {segment_, Offset(d.tail)};
  Registers r = WithName(d.path, path);
  r.ah(uint8_t(DosFunction::Exec));
  r.al(LoadAndRun);
  r.es = segment_;
  r.bx = Offset(&d.block);
  r = Call(r);
  if (r.Carry()) return dos::Error(r.ax);
  Registers end;
  end.ah(uint8_t(DosFunction::ChildExit));
  end = Call(end);
  return ProgramEnd{end.al(), dos::ExitType(end.ah())};
}

void DosCalls::Say(std::string_view text) {
  for (char c : text) {
    Registers r;
    r.ah(uint8_t(DosFunction::WriteChar));
    if (c == '\n') {
      r.dl('\r');
      Call(r);
    }
    r.dl(uint8_t(c));
    Call(r);
  }
}

std::string DosCalls::ReadLine() {
  ShellData& d = data();
  d.line[0] = LineMax;
  Registers r;
  r.ah(uint8_t(DosFunction::ReadLine));
  r.ds = segment_;
  r.dx = Offset(d.line);
  Call(r);
  return std::string(reinterpret_cast<const char*>(d.line + 2), d.line[1]);
}

void DosCalls::Show(uint16_t count) {
  Write(StandardOutput, count);
}

dos::Result<uint16_t> DosCalls::Open(std::string_view path, uint8_t mode) {
  Registers r = WithName(data().path, path);
  r.ah(uint8_t(DosFunction::Open));
  r.al(mode);
  r = Call(r);
  if (r.Carry()) return Error(r.ax);
  return r.ax;
}

dos::Result<uint16_t> DosCalls::Create(std::string_view path) {
  Registers r = WithName(data().secondPath, path);
  r.ah(uint8_t(DosFunction::Create));
  r.cx = 0;
  r = Call(r);
  if (r.Carry()) return Error(r.ax);
  return r.ax;
}

dos::Result<uint16_t> DosCalls::Read(uint16_t handle, uint16_t count) {
  return Transfer(DosFunction::Read, handle, count);
}

dos::Result<uint16_t> DosCalls::Write(uint16_t handle, uint16_t count) {
  return Transfer(DosFunction::Write, handle, count);
}

dos::Result<uint16_t> DosCalls::Transfer(DosFunction function, uint16_t handle, uint16_t count) {
  Registers r;
  r.ah(uint8_t(function));
  r.bx = handle;
  r.cx = std::min<uint16_t>(count, TransferBytes);
  r.ds = segment_;
  r.dx = Offset(data().buffer);
  r = Call(r);
  if (r.Carry()) return Error(r.ax);
  return r.ax;
}

void DosCalls::Close(uint16_t handle) {
  Registers r;
  r.ah(uint8_t(DosFunction::Close));
  r.bx = handle;
  Call(r);
}

bool DosCalls::IsDevice(uint16_t handle) {
  Registers r;
  r.ah(uint8_t(DosFunction::Ioctl));
  r.al(DeviceInformation);
  r.bx = handle;
  r = Call(r);
  return !r.Carry() && (r.dx & IsCharDevice);
}

dos::Result<dos::search::PackedTime> DosCalls::FileTime(uint16_t handle) {
  Registers r;
  r.ah(uint8_t(DosFunction::FileTime));
  r.al(GetTime);
  r.bx = handle;
  r = Call(r);
  if (r.Carry()) return Error(r.ax);
  return dos::search::PackedTime{r.cx, r.dx};
}

void DosCalls::SetFileTime(uint16_t handle, dos::search::PackedTime time) {
  Registers r;
  r.ah(uint8_t(DosFunction::FileTime));
  r.al(SetTime);
  r.bx = handle;
  r.cx = time.time;
  r.dx = time.date;
  Call(r);
}

Error DosCalls::Delete(std::string_view path) {
  Registers r = WithName(data().path, path);
  r.ah(uint8_t(DosFunction::Delete));
  return ErrorOf(Call(r));
}

Error DosCalls::Rename(std::string_view from, std::string_view to) {
  Registers r = WithName(data().path, from);
  Registers second = WithName(data().secondPath, to);
  r.ah(uint8_t(DosFunction::Rename));
  r.es = second.ds;
  r.di = second.dx;
  return ErrorOf(Call(r));
}

Error DosCalls::ChangeDirectory(std::string_view path) {
  Registers r = WithName(data().path, path);
  r.ah(uint8_t(DosFunction::ChangeDirectory));
  return ErrorOf(Call(r));
}

std::string DosCalls::CurrentDirectory() {
  ShellData& d = data();
  Registers r;
  r.ah(uint8_t(DosFunction::CurrentDirectory));
  r.dl(0);
  r.ds = segment_;
  r.si = Offset(d.answer);
  Call(r);
  return std::string(d.answer, strnlen(d.answer, sizeof d.answer));
}

dos::Result<std::string> DosCalls::Truename(std::string_view path) {
  ShellData& d = data();
  Registers r = WithName(d.path, path);
  r.ah(uint8_t(DosFunction::Truename));
  r.si = r.dx;
  r.es = segment_;
  r.di = Offset(d.answer);
  r = Call(r);
  if (r.Carry()) return Error(r.ax);
  return std::string(d.answer, strnlen(d.answer, sizeof d.answer));
}

Error DosCalls::FindFirst(std::string_view pattern, uint8_t attributes) {
  Registers r = WithName(data().path, pattern);
  r.ah(uint8_t(DosFunction::FindFirst));
  r.cx = attributes;
  return ErrorOf(Call(r));
}

Error DosCalls::FindNext() {
  Registers r;
  r.ah(uint8_t(DosFunction::FindNext));
  return ErrorOf(Call(r));
}

std::optional<uint64_t> DosCalls::FreeBytes() {
  Registers r;
  r.ah(uint8_t(DosFunction::FreeSpace));
  r.dl(0);
  r = Call(r);
  if (r.ax == NoDrive) return std::nullopt;
  return uint64_t(r.ax) * r.cx * r.bx;
}

uint16_t DosCalls::FirstMcb() {
  Registers r;
  r.ah(uint8_t(DosFunction::ListOfLists));
  r = Call(r);
  return m_.memory().Word({r.es, uint16_t(r.bx - 2)});
}

uint16_t DosCalls::LargestFreeBlock() {
  Registers r;
  r.ah(uint8_t(DosFunction::Allocate));
  r.bx = AllMemory;
  r = Call(r);
  return r.Carry() ? r.bx : AllMemory;
}

void DosCalls::Version(uint8_t& major, uint8_t& minor) {
  Registers r;
  r.ah(uint8_t(DosFunction::GetVersion));
  r = Call(r);
  major = r.al();
  minor = r.ah();
}

}  // namespace shell
