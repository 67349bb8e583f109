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
#include "platform/shell/commands.h"
#include "platform/shell/dos_calls.h"
#include "platform/shell/shell_data.h"

namespace shell {

namespace {

using machine::FarPtr;
using machine::Machine;
using machine::Registers;
constexpr uint8_t ScrollUp = 0x06;
constexpr uint8_t SetCursor = 0x02;
constexpr uint8_t BlankAttribute = 0x07;

// Exec's errors that send the search on to the next name: no such file or directory, or a file
// that is no program.
constexpr dos::Error NotFoundErrors[] = {dos::Error::FileNotFound, dos::Error::PathNotFound,
                                         dos::Error::BadFormat};

constexpr std::string_view BadCommand = "Bad command or file name\n";
constexpr std::string_view TooBig = "Program too big to fit in memory\n";
constexpr std::string_view NoDirectory = "Invalid directory\n";
constexpr std::string_view InvalidDrive = "Invalid drive specification\n";
constexpr std::string_view EchoIsOn = "ECHO is on\n";
constexpr std::string_view EchoIsOff = "ECHO is off\n";
constexpr const char* Extensions[] = {".COM", ".EXE"};
// What may follow a built-in's name at once: "CD\", "CD..", "ECHO.", "DIR\SUB".
constexpr std::string_view NameEnds = ".\\";

class Session {
 public:
  Session(Machine& m, const dos::LoadedProgram& loaded)
      : m_(m), loaded_(loaded), dos_(m, loaded.dataSegment), d_(dos_.data()) {}

  void Main() {
    InstallBreakHandler();
    std::string tail = OwnTail();
    std::string command = StripSwitch(tail);
    if (command != tail) {
      if (!command.empty()) {
        bool started = Execute(command);
        if (!started) Exit(CannotStart);
        if (!stayedResident_) Exit(d_.lastCode);
        AfterCommand(command);
      }
    }
    for (;;) {
      if (!d_.echoOff) dos_.Say(PromptText());
      std::string line = dos_.ReadLine();
      dos_.Say("\n");
      Execute(line);
      AfterCommand(line);
    }
  }

 private:
  // Ctrl-C: at the prompt the line is dropped; while a program runs it ends that program.
  void InstallBreakHandler() {
    FarPtr handler{loaded_.codeSegment, 0};
    uint16_t self = loaded_.psp;
    m_.InstallRoutine(handler, [&m = m_, self](Registers& r) {
      Registers who;
      who.ah(uint8_t(dos::DosFunction::GetPsp));
      m.Interrupt(dos::DosInt, who);
      r.SetCarry(who.bx != self);
    });
    Registers r;
    r.ah(uint8_t(dos::DosFunction::SetVector));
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

  std::string PromptText() { return "C:\\" + dos_.CurrentDirectory() + ">"; }

  // A command's output is followed by an empty line before the prompt, as DOS leaves it; not
  // an empty line's, and not CLS's, whose prompt stands at the top of the cleared screen.
  void AfterCommand(const std::string& line) {
    Arguments words = SplitArguments(line);
    if (words.words.empty() || Upper(words.words[0]) == "CLS" || d_.echoOff) return;
    dos_.Say("\n");
  }

  [[noreturn]] void Exit(int code) {
    Registers r;
    r.ah(uint8_t(dos::DosFunction::Exit));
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
    if (word.size() == 2 && word[1] == ':') {
      if (word != "C:") dos_.Say(InvalidDrive);
      return true;
    }
    for (const BuiltIn& builtIn : BuiltIns) {
      std::string_view n = builtIn.name;
      bool named =
          word == n || (word.starts_with(n) && NameEnds.find(word[n.size()]) != std::string_view::npos);
      if (!named) continue;
      std::string arguments = name.substr(n.size()) + rest;
      if (builtIn.session) {
        (this->*builtIn.session)(arguments);
      } else {
        builtIn.command(dos_, SplitArguments(arguments));
      }
      return true;
    }
    return Run(name, rest);
  }

  void ExitCommand(const std::string&) { Exit(d_.lastCode); }

  void ClearScreen(const std::string&) {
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
  }

  void ShowVersion(const std::string&) {
    uint8_t major = 0, minor = 0;
    dos_.Version(major, minor);
    char text[40];
    std::snprintf(text, sizeof text, "\nDOS Version %u.%02u\n", major, minor);
    dos_.Say(text);
  }

  void ChangeDirectory(const std::string& rest) {
    Arguments args = SplitArguments(rest);
    if (args.words.empty()) {
      dos_.Say("C:\\" + dos_.CurrentDirectory() + "\n");
      return;
    }
    if (dos_.ChangeDirectory(args.words[0]) != dos::Error::None) dos_.Say(NoDirectory);
  }

  // ECHO alone tells the state; ECHO ON and ECHO OFF set it (off: no prompt); anything else,
  // after the one character that ends the name, is the text to show ("ECHO." an empty line).
  void Echo(const std::string& rest) {
    std::string text = rest.empty() ? rest : rest.substr(1);
    Arguments args = SplitArguments(rest);
    if (args.words.empty() && args.switches.empty() && (rest.empty() || rest[0] != '.')) {
      dos_.Say(d_.echoOff ? EchoIsOff : EchoIsOn);
      return;
    }
    std::string word = args.words.size() == 1 && args.switches.empty() ? Upper(args.words[0]) : "";
    if (rest[0] != '.' && (word == "ON" || word == "OFF")) {
      d_.echoOff = word == "OFF";
      return;
    }
    dos_.Say(text + "\n");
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
    for (const std::string& candidate : Candidates(name)) {
      dos::Result<DosCalls::ProgramEnd> end = dos_.RunProgram(candidate, rest);
      if (!end.ok()) {
        if (std::find(std::begin(NotFoundErrors), std::end(NotFoundErrors), end.error) !=
            std::end(NotFoundErrors)) {
          continue;
        }
        dos_.Say(CannotStartText(end.error));
        return false;
      }
      d_.lastCode = end.value.code;
      stayedResident_ = end.value.type == dos::ExitType::Resident;
      return true;
    }
    dos_.Say(BadCommand);
    return false;
  }

  // A built-in: one of the session's own (it needs the session), or a command on DOS alone.
  struct BuiltIn {
    std::string_view name;
    void (Session::*session)(const std::string& rest);
    void (*command)(DosCalls& dos, const Arguments& args);
  };
  static constexpr BuiltIn BuiltIns[] = {
      {"EXIT", &Session::ExitCommand, nullptr},
      {"CLS", &Session::ClearScreen, nullptr},
      {"VER", &Session::ShowVersion, nullptr},
      {"CHDIR", &Session::ChangeDirectory, nullptr},
      {"CD", &Session::ChangeDirectory, nullptr},
      {"ECHO", &Session::Echo, nullptr},
      {"DIR", nullptr, &Dir},
      {"TYPE", nullptr, &Type},
      {"DEL", nullptr, &Del},
      {"ERASE", nullptr, &Del},
      {"RENAME", nullptr, &Ren},
      {"REN", nullptr, &Ren},
      {"COPY", nullptr, &Copy},
      {"MEM", nullptr, &Mem},
  };

  Machine& m_;
  dos::LoadedProgram loaded_;
  DosCalls dos_;
  ShellData& d_;
  bool stayedResident_ = false;
};

}  // namespace

std::string_view CannotStartText(dos::Error error) {
  return error == dos::Error::InsufficientMemory ? TooBig : BadCommand;
}

dos::ProgramImage CommandInterpreter() {
  dos::ProgramImage image;
  image.name = "COMMAND";
  image.codeBytes = 256;
  image.dataBytes = sizeof(ShellData);
  image.stackBytes = 1024;
  image.entry = [](Machine& m, const dos::LoadedProgram& loaded) { Session(m, loaded).Main(); };
  return image;
}

void Install(dos::Dos& dos) {
  dos.InstallProgram(CommandPath, CommandInterpreter());
}

int Run(dos::Dos& dos, std::string_view commandLine) {
  dos::ExecResult result = dos.Exec(CommandPath, std::string(RunSwitch) + " " + std::string(commandLine));
  return result.error ? CannotStart : result.exitCode;
}

}  // namespace shell
