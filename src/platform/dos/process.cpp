// Memory blocks, exec, termination and keep.
#include <algorithm>
#include <cstring>

#include "platform/dos/interrupts.h"
#include "platform/dos/kernel.h"
#include "platform/dos/memory_blocks.h"

namespace dos {

namespace {

using machine::FarPtr;
using machine::Registers;
constexpr uint8_t LoadAndRun = 0x00;           // function 4Bh's AL
constexpr uint16_t MinResidentParagraphs = 6;  // DOS keeps at least the PSP's first 96 bytes
constexpr uint32_t MaxEnvironmentBytes = 0x8000;
constexpr uint16_t ProgramPathCount = 1;  // the word between the strings and the program's path
constexpr uint32_t MaxDataBytes = 0x10000;
constexpr uint32_t MaxStackBytes = 0xFFF0;
constexpr const char* DefaultEnvironment[] = {"COMSPEC=C:\\COMMAND.COM", "PATH="};

uint32_t Paragraphs(uint32_t bytes) {
  return (bytes + 15) / 16;
}

// The current PSP and DTA of a program started by exec, for as long as it runs; the parent's
// come back however it ends.
class ChildScope {
 public:
  ChildScope(DosData& d, uint16_t psp) : d_(d), psp_(d.currentPsp), dta_(d.dta) {
    d.currentPsp = psp;
    d.dta = {psp, TailOffset};
  }
  ~ChildScope() {
    d_.currentPsp = psp_;
    d_.dta = dta_;
  }
  ChildScope(const ChildScope&) = delete;
  ChildScope& operator=(const ChildScope&) = delete;

 private:
  DosData& d_;
  uint16_t psp_;
  FarPtr dta_;
};

}  // namespace

Result<uint16_t> Kernel::AllocateMemory(uint16_t paragraphs, uint16_t& largest) {
  return mcb::Allocate(m_.memory(), FirstMcbSegment, paragraphs, CurrentPsp(), largest);
}

Error Kernel::FreeMemory(uint16_t segment) {
  auto& mem = m_.memory();
  auto blocks = mcb::Walk(mem, FirstMcbSegment);
  if (!blocks.ok()) return blocks.error;
  auto block = std::find_if(blocks.value.begin(), blocks.value.end(),
                            [segment](const mcb::Block& b) { return b.segment == segment; });
  if (block == blocks.value.end()) return Error::InvalidBlock;
  // The block's bytes, its code among them, stay as they are until they are used again.
  return mcb::Free(mem, FirstMcbSegment, segment);
}

Error Kernel::ResizeMemory(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
  return mcb::Resize(m_.memory(), FirstMcbSegment, segment, paragraphs, largest);
}

std::vector<uint8_t> Kernel::BuildEnvironment(uint16_t source, const std::string& programPath) const {
  std::vector<uint8_t> env;
  auto add = [&env](std::string_view s) {
    env.insert(env.end(), s.begin(), s.end());
    env.push_back(0);
  };
  if (source == 0) {
    for (const char* s : DefaultEnvironment) add(s);
    for (const std::string& s : settings_.environment) add(s);
  } else {
    for (uint32_t at = 0; at < MaxEnvironmentBytes;) {
      std::string s = GuestText(FarPtr{source, uint16_t(at)}, MaxEnvironmentBytes - at);
      if (s.empty()) break;
      add(s);
      at += uint32_t(s.size()) + 1;
    }
  }
  env.push_back(0);
  env.push_back(uint8_t(ProgramPathCount));
  env.push_back(uint8_t(ProgramPathCount >> 8));
  add(programPath);
  return env;
}

Error Kernel::Exec(std::string_view text, const ExecBlock& block) {
  auto& mem = m_.memory();
  auto p = ResolvePath(text);
  if (!p.ok()) return p.error;
  if (p.value.drive != DriveC) return Error::PathNotFound;
  std::string programPath = p.value.Text();
  auto found = programs_.find(programPath);
  if (found == programs_.end()) {
    auto host = driveC_.Find(p.value.components);
    return host.ok() ? Error::BadFormat : host.error;  // a host file, but no program of ours
  }
  ProgramImage image = found->second;  // the table may change while the program runs
  if (image.dataBytes > MaxDataBytes || image.stackBytes > MaxStackBytes) return Error::BadFormat;
  if (TouchDisk(DriveC, false, DiskArea::Data) == DiskOutcome::Failed) return Error::FailOnInt24;

  uint32_t codeParagraphs = Paragraphs(image.codeBytes);
  uint32_t dataParagraphs = Paragraphs(image.dataBytes);
  uint32_t stackParagraphs = Paragraphs(image.stackBytes);
  uint32_t imageParagraphs = PspParagraphs + codeParagraphs + dataParagraphs + stackParagraphs;
  uint32_t minParagraphs = imageParagraphs + Paragraphs(image.heapMinBytes);
  uint32_t maxParagraphs = std::min<uint32_t>(imageParagraphs + Paragraphs(image.heapMaxBytes), 0xFFFF);
  if (minParagraphs > 0xFFFF) return Error::InsufficientMemory;

  uint16_t parent = CurrentPsp();
  std::vector<uint8_t> env =
      BuildEnvironment(block.environment ? block.environment : PspAt(parent).environment, programPath);
  uint16_t largest = 0;
  auto envBlock =
      mcb::Allocate(mem, FirstMcbSegment, uint16_t(Paragraphs(uint32_t(env.size()))), parent, largest);
  if (!envBlock.ok()) return envBlock.error;
  largest = mcb::LargestFree(mem, FirstMcbSegment);
  if (largest < minParagraphs) {
    mcb::Free(mem, FirstMcbSegment, envBlock.value);
    return Error::InsufficientMemory;
  }
  uint16_t paragraphs = uint16_t(std::min<uint32_t>(largest, maxParagraphs));
  auto programBlock = mcb::Allocate(mem, FirstMcbSegment, paragraphs, parent, largest);
  if (!programBlock.ok()) {
    mcb::Free(mem, FirstMcbSegment, envBlock.value);
    return programBlock.error;
  }
  uint16_t psp = programBlock.value;
  mcb::SetOwner(mem, envBlock.value, psp);
  mcb::SetOwner(mem, psp, psp);
  mcb::SetName(mem, psp, image.name.data(), image.name.size());
  mem.Write(FarPtr{envBlock.value, 0}.Linear(), env);
  mem.Fill(FarPtr{psp, 0}.Linear(), imageParagraphs * 16, 0);

  // The PSP.
  Psp& child = NewPsp(psp, uint16_t(psp + paragraphs), parent);
  const Psp& parentPsp = PspAt(parent);
  m_.SetVector(TerminateAddressInt, entry::Int22);
  child.terminateVector = m_.Vector(TerminateAddressInt);
  child.breakVector = m_.Vector(BreakInt);
  child.criticalVector = m_.Vector(CriticalInt);
  for (uint16_t h = 0; h < HandleCount; ++h) {
    uint8_t file = parentPsp.handles[h];
    bool inherited = file != UnusedHandle && file < files_.size() && files_[file] && !files_[file]->noInherit;
    child.handles[h] = inherited ? file : UnusedHandle;
    if (inherited) ++files_[file]->refs;
  }
  child.environment = envBlock.value;
  std::memset(child.fcb1 + 1, ' ', 11);  // blank file control blocks: drive 0, no name
  std::memset(child.fcb2 + 1, ' ', 11);
  uint8_t tailLength = 0;
  if (!block.tail.IsNull()) {
    tailLength = std::min(mem.Byte(block.tail), MaxTailLength);
    for (uint8_t i = 0; i < tailLength; ++i) child.tail[i] = char(mem.Byte(block.tail + uint32_t(1 + i)));
  }
  child.tailLength = tailLength;
  child.tail[tailLength] = char(TailEnd);

  LoadedProgram loaded;
  loaded.psp = psp;
  loaded.codeSegment = uint16_t(psp + PspParagraphs);
  loaded.codeBytes = codeParagraphs * 16;
  loaded.dataSegment = uint16_t(loaded.codeSegment + codeParagraphs);
  loaded.dataBytes = image.dataBytes;
  loaded.stackSegment = uint16_t(loaded.dataSegment + dataParagraphs);
  loaded.stackPointer = uint16_t(stackParagraphs * 16);
  loaded.heapSegment = uint16_t(loaded.stackSegment + stackParagraphs);
  loaded.blockEnd = child.blockEnd;
  loaded.environment = envBlock.value;

  // The registers the program starts with: DS and ES at its PSP, SS:SP at the top of its stack.
  Registers start;
  start.ds = start.es = psp;
  start.ss = loaded.stackSegment;
  start.sp = loaded.stackPointer;
  ProgramEnd end{psp, 0, ExitType::Normal, 0};
  {
    ChildScope current(data(), psp);
    OutsideDosScope outside(*this);
    machine::RunningRegisters running(m_, start);
    try {
      if (image.entry) image.entry(m_, loaded);
    } catch (const ProgramEnd& e) {
      end = e;
    }
  }
  EndProgram(psp, end);
  data().childExit = uint16_t(uint8_t(end.type) << 8 | end.code);
  return Error::None;
}

// A program's end applies to the program its exec started: the host frames between that exec
// and the end are gone, whichever program asked.
void Kernel::EndProgram(uint16_t psp, const ProgramEnd& end) {
  auto& mem = m_.memory();
  const Psp& p = PspAt(psp);
  m_.SetVector(TerminateAddressInt, p.terminateVector);
  m_.SetVector(BreakInt, p.breakVector);
  m_.SetVector(CriticalInt, p.criticalVector);
  if (end.type == ExitType::Resident) {
    uint16_t keep = std::max(end.keepParagraphs, MinResidentParagraphs);
    uint16_t largest = 0;
    if (keep < mcb::At(mem, psp).size) mcb::Resize(mem, FirstMcbSegment, psp, keep, largest);
    return;  // its files stay open and its routines stay in place
  }
  CloseAllHandles(psp);
  for (;;) {
    auto blocks = mcb::Walk(mem, FirstMcbSegment);
    if (!blocks.ok()) return;
    auto owned = std::find_if(blocks.value.begin(), blocks.value.end(),
                              [psp](const mcb::Block& b) { return b.owner == psp; });
    if (owned == blocks.value.end()) return;
    FreeMemory(owned->segment);
  }
}

uint16_t Kernel::TakeChildExit() {
  uint16_t exit = data().childExit;
  data().childExit = 0;
  return exit;
}

ExecResult Kernel::HostExec(std::string_view path, std::string_view tail) {
  DosData& d = data();
  std::memset(d.execName, 0, sizeof d.execName);
  std::memcpy(d.execName, path.data(), std::min(path.size(), sizeof d.execName - 1));
  uint8_t length = uint8_t(std::min<size_t>(tail.size(), MaxTailLength));
  d.execTail[0] = length;
  if (length > 0) std::memcpy(d.execTail + 1, tail.data(), length);  // an empty tail may have no data
  d.execTail[1 + length] = TailEnd;
  d.execBlock = ExecBlock{};
  d.execBlock.tail = {DataSegment, uint16_t(offsetof(DosData, execTail))};
  Registers r;
  r.ah(uint8_t(DosFunction::Exec));
  r.al(LoadAndRun);
  r.ds = DataSegment;
  r.dx = uint16_t(offsetof(DosData, execName));
  r.es = DataSegment;
  r.bx = uint16_t(offsetof(DosData, execBlock));
  m_.Interrupt(DosInt, r);
  if (r.Carry()) return {r.ax, 0, ExitType::Normal};
  Registers exit;
  exit.ah(uint8_t(DosFunction::ChildExit));
  m_.Interrupt(DosInt, exit);
  return {0, exit.al(), ExitType(exit.ah())};
}

}  // namespace dos
