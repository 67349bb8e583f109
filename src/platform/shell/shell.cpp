#include "platform/shell/shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bios/bda.h"
#include "platform/bios/interrupts.h"
#include "platform/dos/dos_data.h"
#include "platform/dos/errors.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/psp.h"

namespace shell {

namespace {

using machine::FarPtr;
using machine::Machine;
using machine::Registers;
constexpr uint8_t DisplayChar = 0x02;
constexpr uint8_t ReadLineFn = 0x0A;
constexpr uint8_t SetVectorFn = 0x25;
constexpr uint8_t VersionFn = 0x30;
constexpr uint8_t ChangeDirFn = 0x3B;
constexpr uint8_t CurrentDirFn = 0x47;
constexpr uint16_t ExecFn = 0x4B00;
constexpr uint8_t ExitFn = 0x4C;
constexpr uint8_t ChildExitFn = 0x4D;
constexpr uint8_t GetPspFn = 0x51;
constexpr uint8_t ScrollUp = 0x06;
constexpr uint8_t SetCursor = 0x02;
constexpr uint8_t BlankAttribute = 0x07;

// Exec's errors that send the search on to the next name: no such file or directory, or a file
// that is no program.
constexpr uint16_t NotFoundErrors[] = {dos::Code(dos::Error::FileNotFound),
                                       dos::Code(dos::Error::PathNotFound), dos::Code(dos::Error::BadFormat)};
constexpr uint8_t LineMax = 128;

constexpr std::string_view BadCommand = "Bad command or file name\r\n";
constexpr std::string_view TooBig = "Program too big to fit in memory\r\n";
constexpr std::string_view NoDirectory = "Invalid directory\r\n";
constexpr const char* Extensions[] = {".COM", ".EXE"};

#pragma pack(push, 1)
// The interpreter's data segment.
struct ShellData {
  uint8_t line[LineMax + 2];  // function 0Ah's buffer: size, count, text and CR
  char path[128];             // the program to run, zero-terminated
  uint8_t tail[128];          // its tail: length, text, CR
  dos::ExecBlock block;
  char directory[68];
  uint8_t lastCode;
};
#pragma pack(pop)

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return s;
}

class Session {
 public:
  Session(Machine& m, const dos::LoadedProgram& loaded)
      : m_(m), loaded_(loaded), d_(m.memory().At<ShellData>({loaded.dataSegment, 0})) {}

  void Main() {
    InstallBreakHandler();
    std::string tail = OwnTail();
    std::string command = StripSwitch(tail);
    if (command != tail) {
      if (!command.empty()) {
        bool started = Execute(command);
        if (!started) Exit(CannotStart);
        if (!stayedResident_) Exit(d_.lastCode);
      }
    }
    for (;;) {
      Say(PromptText());
      std::string line = ReadLine();
      Say("\n");
      Execute(line);
    }
  }

 private:
  // Ctrl-C: at the prompt the line is dropped; while a program runs it ends that program.
  void InstallBreakHandler() {
    FarPtr handler{loaded_.codeSegment, 0};
    uint16_t self = loaded_.psp;
    m_.InstallRoutine(handler, [&m = m_, self](Registers& r) {
      Registers who;
      who.ah(GetPspFn);
      m.Interrupt(dos::DosInt, who);
      r.SetCarry(who.bx != self);
    });
    Registers r;
    r.ah(SetVectorFn);
    r.al(dos::BreakInt);
    r.ds = handler.seg;
    r.dx = handler.off;
    m_.Interrupt(dos::DosInt, r);
  }

  std::string OwnTail() const {
    const auto& psp = m_.memory().At<dos::Psp>({loaded_.psp, 0});
    return std::string(psp.tail, psp.tailLength);
  }

  // The command after "/C", or the tail itself when it has none.
  static std::string StripSwitch(const std::string& tail) {
    size_t at = tail.find_first_not_of(" \t");
    if (at == std::string::npos) return tail;
    if (Upper(tail.substr(at, RunSwitch.size())) != RunSwitch) return tail;
    std::string rest = tail.substr(at + RunSwitch.size());
    size_t start = rest.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : rest.substr(start);
  }

  void Say(std::string_view text) {
    for (char c : text) {
      if (c == '\n') Say1('\r');
      Say1(c);
    }
  }
  void Say1(char c) {
    Registers r;
    r.ah(DisplayChar);
    r.dl(uint8_t(c));
    m_.Interrupt(dos::DosInt, r);
  }

  std::string CurrentDirectory() {
    Registers r;
    r.ah(CurrentDirFn);
    r.dl(0);
    r.ds = loaded_.dataSegment;
    r.si = uint16_t(offsetof(ShellData, directory));
    m_.Interrupt(dos::DosInt, r);
    return std::string(d_.directory, strnlen(d_.directory, sizeof d_.directory));
  }

  std::string PromptText() { return "C:\\" + CurrentDirectory() + ">"; }

  std::string ReadLine() {
    d_.line[0] = LineMax;
    Registers r;
    r.ah(ReadLineFn);
    r.ds = loaded_.dataSegment;
    r.dx = uint16_t(offsetof(ShellData, line));
    m_.Interrupt(dos::DosInt, r);
    return std::string(reinterpret_cast<const char*>(d_.line + 2), d_.line[1]);
  }

  [[noreturn]] void Exit(int code) {
    Registers r;
    r.ah(ExitFn);
    r.al(uint8_t(code));
    m_.Interrupt(dos::DosInt, r);
    throw machine::Fault("DOS did not end the command interpreter");
  }

  // A command line: false when it named no program that could be started.
  bool Execute(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return true;
    size_t end = line.find_first_of(" \t/", start);
    if (end == start) end = line.find_first_of(" \t", start);
    std::string name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string rest = end == std::string::npos ? std::string() : line.substr(end);
    std::string word = Upper(name);
    if (word == "EXIT") Exit(d_.lastCode);
    if (word == "CLS") return ClearScreen();
    if (word == "VER") return ShowVersion();
    if (word == "CD" || word == "CHDIR") return ChangeDirectory(rest);
    if (word == "C:") return true;
    return Run(name, rest);
  }

  bool ClearScreen() {
    auto& mem = m_.memory();
    uint8_t rowsMinusOne = mem.Byte(bios::bda::RowsMinusOne);
    Registers r;
    r.ah(ScrollUp);
    r.al(0);
    r.bh(BlankAttribute);
    r.cx = 0;
    r.dh(rowsMinusOne ? rowsMinusOne : 24);
    r.dl(uint8_t(mem.Word(bios::bda::ScreenColumns) - 1));
    m_.Interrupt(bios::VideoInt, r);
    Registers c;
    c.ah(SetCursor);
    c.bh(mem.Byte(bios::bda::ActivePage));
    c.dx = 0;
    m_.Interrupt(bios::VideoInt, c);
    return true;
  }

  bool ShowVersion() {
    Registers r;
    r.ah(VersionFn);
    m_.Interrupt(dos::DosInt, r);
    char text[40];
    std::snprintf(text, sizeof text, "\nDOS Version %u.%02u\n\n", r.al(), r.ah());
    Say(text);
    return true;
  }

  bool ChangeDirectory(const std::string& rest) {
    size_t at = rest.find_first_not_of(" \t");
    if (at == std::string::npos) {
      Say("C:\\" + CurrentDirectory() + "\n");
      return true;
    }
    std::string target = rest.substr(at, rest.find_last_not_of(" \t") - at + 1);
    SetPath(target);
    Registers r;
    r.ah(ChangeDirFn);
    r.ds = loaded_.dataSegment;
    r.dx = uint16_t(offsetof(ShellData, path));
    m_.Interrupt(dos::DosInt, r);
    if (r.Carry()) Say(NoDirectory);
    return true;
  }

  void SetPath(const std::string& path) {
    std::memset(d_.path, 0, sizeof d_.path);
    std::memcpy(d_.path, path.data(), std::min(path.size(), sizeof d_.path - 1));
  }

  std::vector<std::string> Candidates(const std::string& name) const {
    std::vector<std::string> names;
    if (name.find('.') != std::string::npos) {
      names.push_back(name);
    } else {
      for (const char* ext : Extensions) names.push_back(name + ext);
    }
    if (name.find_first_of(":\\/") == std::string::npos) {
      size_t n = names.size();
      for (size_t i = 0; i < n; ++i) names.push_back("C:\\" + names[i]);
    }
    return names;
  }

  bool Run(const std::string& name, const std::string& rest) {
    uint8_t length = uint8_t(std::min<size_t>(rest.size(), dos::MaxTailLength));
    d_.tail[0] = length;
    std::memcpy(d_.tail + 1, rest.data(), length);
    d_.tail[1 + length] = dos::TailEnd;
    d_.block = dos::ExecBlock{};
    d_.block.tail = {loaded_.dataSegment, uint16_t(offsetof(ShellData, tail))};
    for (const std::string& candidate : Candidates(name)) {
      SetPath(candidate);
      Registers r;
      r.ax = ExecFn;
      r.ds = loaded_.dataSegment;
      r.dx = uint16_t(offsetof(ShellData, path));
      r.es = loaded_.dataSegment;
      r.bx = uint16_t(offsetof(ShellData, block));
      m_.Interrupt(dos::DosInt, r);
      if (r.Carry()) {
        if (std::find(std::begin(NotFoundErrors), std::end(NotFoundErrors), r.ax) != std::end(NotFoundErrors)) {
          continue;
        }
        Say(r.ax == dos::Code(dos::Error::InsufficientMemory) ? TooBig : BadCommand);
        return false;
      }
      Registers exit;
      exit.ah(ChildExitFn);
      m_.Interrupt(dos::DosInt, exit);
      d_.lastCode = exit.al();
      stayedResident_ = exit.ah() == uint8_t(dos::ExitType::Resident);
      return true;
    }
    Say(BadCommand);
    return false;
  }

  Machine& m_;
  dos::LoadedProgram loaded_;
  ShellData& d_;
  bool stayedResident_ = false;
};

}  // namespace

dos::ProgramImage CommandInterpreter() {
  dos::ProgramImage image;
  image.name = "COMMAND";
  image.codeBytes = 256;
  image.dataBytes = sizeof(ShellData);
  image.stackBytes = 1024;
  image.entry = [](Machine& m, const dos::LoadedProgram& loaded) { Session(m, loaded).Main(); };
  return image;
}

void Install(dos::Dos& dos) { dos.InstallProgram(CommandPath, CommandInterpreter()); }

int Run(dos::Dos& dos, std::string_view commandLine) {
  dos::ExecResult result = dos.Exec(CommandPath, std::string(RunSwitch) + " " + std::string(commandLine));
  return result.error ? CannotStart : result.exitCode;
}

}  // namespace shell
