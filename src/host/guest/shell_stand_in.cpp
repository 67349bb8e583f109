#include "host/guest/shell_stand_in.h"

#include <algorithm>

#include "platform/bios/interrupts.h"
#include "platform/dos/dos_data.h"
#include "platform/dos/errors.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/psp.h"
#include "platform/shell/dos_calls.h"
#include "platform/shell/shell.h"

namespace host {

namespace {

using machine::Machine;
using machine::Registers;

constexpr uint8_t ResizeFn = 0x4A;
constexpr uint8_t ExitFn = 0x4C;
constexpr uint8_t CheckKeyFn = 0x01;
constexpr uint8_t ReadKeyFn = 0x00;

constexpr std::string_view ResidentProgram = "MORVEL";
constexpr std::string_view UnloadTail = " -r";  // how the resident copy is told to unload
constexpr std::string_view ProgramFolder = "C:\\";
constexpr std::string_view ProgramExtension = ".EXE";

class StandIn {
 public:
  StandIn(Machine& m, const dos::LoadedProgram& loaded, StandInLink& link)
      : m_(m), loaded_(loaded), link_(link), dos_(m, loaded.dataSegment) {}

  void Main() {
    ShrinkBlock();
    auto [program, tail] = SplitTail(OwnTail());
    dos::Result<shell::DosCalls::ProgramEnd> start = Run(program, tail);
    bool stayed = start.ok() && start.value.type == dos::ExitType::Resident;
    link_.Started(m_, stayed);
    if (!start.ok()) {
      dos_.Say(shell::CannotStartText(start.error));
      Exit(shell::CannotStart);
    }
    if (!stayed) Exit(start.value.code);
    uint8_t status = StandForShell();
    Run(program, std::string(UnloadTail));
    Exit(status);
  }

 private:
  // DOS gave the stand-in all the memory there was; it keeps its PSP, code, data and stack, so
  // that the program it starts has the rest.
  void ShrinkBlock() {
    Registers r;
    r.ah(ResizeFn);
    r.es = loaded_.psp;
    r.bx = uint16_t(loaded_.heapSegment - loaded_.psp);
    m_.Interrupt(dos::DosInt, r);
  }

  std::string OwnTail() const {
    const auto& psp = m_.memory().At<dos::Psp>({loaded_.psp, 0});
    return std::string(psp.tail, std::min<size_t>(psp.tailLength, dos::MaxTailLength));
  }

  // The first word names the program; the rest, from the blank after it, is its tail.
  static std::pair<std::string, std::string> SplitTail(const std::string& tail) {
    size_t start = tail.find_first_not_of(" \t");
    if (start == std::string::npos) return {std::string(ResidentProgram), ""};
    size_t end = tail.find_first_of(" \t", start);
    if (end == std::string::npos) return {tail.substr(start), ""};
    return {tail.substr(start, end - start), tail.substr(end)};
  }

  // The program by its name in the root of C:, .EXE added when it has no extension.
  dos::Result<shell::DosCalls::ProgramEnd> Run(const std::string& program, const std::string& tail) {
    std::string path = std::string(ProgramFolder) + program;
    if (program.find('.') == std::string::npos) path += ProgramExtension;
    return dos_.RunProgram(path, tail);
  }

  // A program idle in key polls, through the BIOS alone: DOS is not entered, so InDOS stays 0
  // and the resident kernel may pop up from its keyboard-service hook after any poll, or from
  // its timer hook. (INT 28h is what a program waiting inside DOS, with InDOS at 1, offers
  // instead; here it would add nothing.) The keys that reach the PC's buffer went to the real
  // shell from the host: each is read and dropped, so the buffer never fills.
  uint8_t StandForShell() {
    for (;;) {
      Registers check;
      check.ah(CheckKeyFn);
      m_.Interrupt(bios::KeyboardInt, check);
      if (!check.Zero()) {
        Registers read;
        read.ah(ReadKeyFn);
        m_.Interrupt(bios::KeyboardInt, read);
        continue;
      }
      if (std::optional<int> status = link_.ShellEnded(m_)) return uint8_t(*status);
    }
  }

  [[noreturn]] void Exit(uint8_t code) {
    Registers r;
    r.ah(ExitFn);
    r.al(code);
    m_.Interrupt(dos::DosInt, r);
    throw machine::Fault("DOS did not end the stand-in");
  }

  Machine& m_;
  dos::LoadedProgram loaded_;
  StandInLink& link_;
  shell::DosCalls dos_;  // the interpreter's way to DOS, on the stand-in's data segment
};

}  // namespace

dos::ProgramImage StandInImage(StandInLink& link) {
  dos::ProgramImage image;
  image.name = std::string(StandInName);
  image.codeBytes = 256;
  image.dataBytes = sizeof(shell::ShellData);
  image.stackBytes = 1024;
  image.heapMaxBytes = 0xFFFFF;  // as an .EXE asks for by default: all there is
  image.entry = [&link](Machine& m, const dos::LoadedProgram& loaded) { StandIn(m, loaded, link).Main(); };
  return image;
}

int RunOverShell(machine::Machine& m, const Options& options, const std::vector<DosProgram>& programs,
                 const std::vector<std::string>& morvelArgs, StandInLink& link) {
  std::vector<DosProgram> all = programs;
  all.push_back({std::string(StandInName), StandInImage(link)});
  std::vector<std::string> args = {std::string(ResidentProgram)};
  args.insert(args.end(), morvelArgs.begin(), morvelArgs.end());
  return RunCommandOnDos(m, options, all, DosCommandLine(std::string(StandInName), args));
}

}  // namespace host
