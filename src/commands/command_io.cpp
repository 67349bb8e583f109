#include "commands/command_io.h"

#include <algorithm>
#include <cstring>

#include "codepage/cp437.h"
#include "mainscreen/opening.h"
#include "mainscreen/reminder_screen.h"
#include "platform/dos/psp.h"
#include "platform/runtime/interrupts.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/params.h"
#include "platform/runtime/strings.h"
#include "screenkit/colours.h"
#include "store/event_file.h"

namespace commands {

namespace {

using machine::Registers;

constexpr uint32_t MaxEnvironmentBytes = 0x8000;
constexpr uint8_t SetDeviceInfo = 0x01;
constexpr uint16_t RawMode = 0x0020;  // a device's binary mode: the keys come unechoed
constexpr size_t PasswordLength = 10;

// The keys of the password's line.
constexpr uint8_t CtrlC = 0x03;
constexpr uint8_t CtrlD = 0x04;  // a Linux terminal's end of input
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t Return = 0x0D;
constexpr uint8_t Escape = 0x1B;
constexpr uint8_t Rubout = 0x7F;

bool Separates(char c) {
  return uint8_t(c) <= ' ';
}

uint16_t Dos(Mrvcmd& p, Registers& r) {
  p.machine().Interrupt(rt::DosInt, r);
  return r.Carry() ? r.ax : 0;
}

// A device opened by name for reading and writing; its handle, or none.
std::optional<uint16_t> OpenDevice(Mrvcmd& p, std::string_view name) {
  CommandState& c = p.command();
  // The name goes where the typed line will be read: it is needed only for the open.
  size_t n = std::min(name.size(), sizeof c.typed - 1);
  std::memcpy(c.typed, name.data(), n);
  c.typed[n] = 0;
  Registers r;
  r.ax = rt::Ax(rt::dos_fn::Open, rt::dos_fn::ReadWriteAccess);
  machine::FarPtr at = p.AddressOf(c.typed);
  r.ds = at.seg;
  r.dx = at.off;
  if (Dos(p, r) != 0) return std::nullopt;
  return r.ax;
}

void CloseHandle(Mrvcmd& p, uint16_t handle) {
  Registers r;
  r.ah(rt::dos_fn::Close);
  r.bx = handle;
  Dos(p, r);
}

void SetRaw(Mrvcmd& p, uint16_t handle) {
  Registers r;
  r.ax = rt::Ax(rt::dos_fn::Ioctl, rt::dos_fn::DeviceInfo);
  r.bx = handle;
  if (Dos(p, r) != 0) return;
  uint16_t info = uint16_t((r.dx & 0xFF) | RawMode);
  r = {};
  r.ax = rt::Ax(rt::dos_fn::Ioctl, SetDeviceInfo);
  r.bx = handle;
  r.dx = info;
  Dos(p, r);
}

// The next key typed at the terminal; none at the end of input. One key a read, so that what is
// typed ahead (a password typed again after a wrong one) waits for the next line.
std::optional<uint8_t> ReadKey(Mrvcmd& p, uint16_t handle) {
  CommandState& c = p.command();
  Registers r;
  r.ah(rt::dos_fn::Read);
  r.bx = handle;
  r.cx = 1;
  machine::FarPtr at = p.AddressOf(c.typed);
  r.ds = at.seg;
  r.dx = at.off;
  if (Dos(p, r) != 0 || r.ax == 0) return std::nullopt;
  return c.typed[0];
}

// A line of at most PasswordLength characters typed at the terminal, nothing shown; none when
// the user left it (Ctrl-C, ESC, Ctrl-D or the end of input).
std::optional<std::string> ReadSecretLine(Mrvcmd& p, uint16_t terminal) {
  std::string typed;
  for (;;) {
    std::optional<uint8_t> key = ReadKey(p, terminal);
    if (!key || *key == CtrlC || *key == CtrlD || *key == Escape) return std::nullopt;
    if (*key == Return || *key == LineFeed) return typed;
    if (*key == Backspace || *key == Rubout) {
      if (!typed.empty()) typed.pop_back();
    } else if (typed.size() < PasswordLength) {
      typed += char(*key);
    }
  }
}

// Asked at the terminal until the right password is typed, as the main screen asks it; the
// check is the header's own password.
uint8_t AskPassword(Mrvcmd& p) {
  morvel::StoreState& s = p.store();
  std::string protectedText = "The event file " + s.EventFile.str() + " is password protected.";
  std::optional<uint16_t> terminal = OpenDevice(p, TerminalDevice);
  if (!terminal) {
    Complain(p, "The event file " + s.EventFile.str() + std::string(NoTerminalText));
    return Failed;
  }
  SetRaw(p, *terminal);
  Complain(p, protectedText);
  for (;;) {
    WriteText(p, StandardError, PasswordPrompt);
    Flush(p);
    std::optional<std::string> typed = ReadSecretLine(p, *terminal);
    WriteBytes(p, StandardError, "\n");
    if (!typed) {
      CloseHandle(p, *terminal);
      Complain(p, "No password given: " + s.EventFile.str() + " was not opened.");
      return Failed;
    }
    if (morvel::TakePassword(p, *typed)) {
      CloseHandle(p, *terminal);
      return Done;
    }
  }
}

}  // namespace

std::string TakeCommandWord(Mrvcmd& p) {
  dos::Psp& psp = p.memory().At<dos::Psp>({p.psp(), 0});
  size_t length = std::min<size_t>(psp.tailLength, dos::MaxTailLength);
  std::string_view tail(psp.tail, length);
  size_t start = 0;
  while (start < tail.size() && Separates(tail[start])) ++start;
  size_t end = start;
  while (end < tail.size() && !Separates(tail[end])) ++end;
  std::string word = rt::UpCase(tail.substr(start, end - start));
  // The rest moves up in its place, so that it is the whole command tail.
  std::memmove(psp.tail, psp.tail + end, length - end);
  psp.tailLength = uint8_t(length - end);
  psp.tail[psp.tailLength] = char(dos::TailEnd);
  return word;
}

void Flush(Mrvcmd& p) {
  CommandState& c = p.command();
  if (c.outputFill == 0) return;
  Registers r;
  r.ah(rt::dos_fn::Write);
  r.bx = c.outputHandle;
  r.cx = c.outputFill;
  machine::FarPtr at = p.AddressOf(c.output);
  r.ds = at.seg;
  r.dx = at.off;
  Dos(p, r);  // a reader that went away takes nothing more; the command goes on to its end
  c.outputFill = 0;
}

void WriteBytes(Mrvcmd& p, uint16_t handle, std::string_view bytes) {
  CommandState& c = p.command();
  if (handle != c.outputHandle) {
    Flush(p);
    c.outputHandle = handle;
  }
  while (!bytes.empty()) {
    if (c.outputFill == OutputBytes) Flush(p);
    size_t n = std::min<size_t>(bytes.size(), OutputBytes - c.outputFill);
    std::memcpy(c.output + c.outputFill, bytes.data(), n);
    c.outputFill = uint16_t(c.outputFill + n);
    bytes.remove_prefix(n);
  }
}

void WriteText(Mrvcmd& p, uint16_t handle, std::string_view cp437) {
  std::string utf8;
  utf8.reserve(cp437.size() * 3);
  for (char ch : cp437) utf8 += codepage::Cp437ToUtf8(uint8_t(ch));
  WriteBytes(p, handle, utf8);
}

void Complain(Mrvcmd& p, std::string_view cp437) {
  WriteText(p, StandardError, cp437);
  WriteBytes(p, StandardError, "\n");
  Flush(p);
}

bool IsDevice(Mrvcmd& p, uint16_t handle) {
  Registers r;
  r.ax = rt::Ax(rt::dos_fn::Ioctl, rt::dos_fn::DeviceInfo);
  r.bx = handle;
  return Dos(p, r) == 0 && (r.dx & rt::dos_fn::IsDevice);
}

std::optional<std::string> EnvironmentValue(Mrvcmd& p, std::string_view name) {
  uint16_t env = p.memory().At<dos::Psp>({p.psp(), 0}).environment;
  if (env == 0) return std::nullopt;
  std::string entry;
  for (uint32_t at = 0; at < MaxEnvironmentBytes; ++at) {
    char c = char(p.memory().Byte({env, uint16_t(at)}));
    if (c != 0) {
      entry += c;
      continue;
    }
    if (entry.empty()) break;  // the strings end with an empty one
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
      return entry.substr(name.size() + 1);
    entry.clear();
  }
  return std::nullopt;
}

uint8_t OpenCommandEventFile(Mrvcmd& p) {
  morvel::ReadVisitArguments(p);
  if (p.visit().monoRequested) morvel::MonoColours(p);
  return OpenNamedEventFile(p, p.visit().EventFileName.view());
}

uint8_t OpenNamedEventFile(Mrvcmd& p, std::string_view name) {
  morvel::StoreState& s = p.store();
  s.EventFile = name;
  if (!morvel::EventFileExists(p, s.EventFile)) {
    Complain(p, "Morvel file " + s.EventFile.str() + " does not exist.");
    return Failed;
  }
  morvel::OpenEventFile(p, rt::Tested);
  s.FileProtected = 0;
  morvel::ParseHeader(p);
  if (s.HeaderPassword.Empty()) {
    s.EventPassword.Clear();
    return Done;
  }
  s.FileProtected = 1;
  return AskPassword(p);
}

std::vector<std::string> NamedEventFiles(Mrvcmd& p) {
  std::vector<std::string> files;
  int n = rt::ParamCount(p);
  for (int i = 1; i <= n && n <= morvel::MaxVisitArguments; ++i) {
    std::string word = rt::ParamStr(p, i);
    if (rt::Pos("-", word) == 0) files.push_back(rt::UpCase(word));
  }
  if (files.empty()) files.push_back(p.visit().EventFileName.str());
  return files;
}

}  // namespace commands
