#include "host/session.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "host/headless/key_script.h"
#include "host/headless/screen_print.h"
#include "host/headless/script_host.h"
#include "host/notify/desktop_notification.h"
#include "host/printer_sink.h"
#include "host/shell/pop_up_key.h"
#include "host/shell/pop_up_schedule.h"
#include "host/shell/shell_passthrough.h"
#include "host/shell/shell_process.h"
#include "host/terminal/frame.h"
#include "host/terminal/renderer.h"
#include "host/terminal/terminal.h"
#include "host/terminal_host.h"
#include "platform/bios/bios.h"

namespace host {

namespace {

bool TrueColourTerminal() {
  const char* c = std::getenv("COLORTERM");
  return c && (std::string(c) == "truecolor" || std::string(c) == "24bit");
}

int RunGuest(machine::Machine& m, const Options& options, const GuestRun& guest) {
  try {
    return guest(m, options);
  } catch (const machine::MachineStop& stop) {
    return stop.exitStatus;
  }
}

// The same, a fault kept in `fault` (and no status) so that the screen is shown before it is
// reported.
std::optional<int> RunKeepingFault(machine::Machine& m, const Options& options, const GuestRun& guest,
                                   std::exception_ptr& fault) {
  try {
    return RunGuest(m, options, guest);
  } catch (const machine::Fault&) {
    fault = std::current_exception();
    return std::nullopt;
  }
}

int RunHeadless(machine::Machine& m, const Options& options, const GuestRun& guest) {
  KeyScript script = ParseKeyScript(*options.keys);
  if (script.error) {
    std::cerr << "key script: " << script.error->Text() << "\n";
    return UsageErrorStatus;
  }
  auto print = [&] { std::fputs(PrintScreen(m, options.attrs).c_str(), stdout); };
  ScriptHost scriptHost(std::move(script.items), [&] {
    if (options.screen) print();
  });
  m.SetHost(&scriptHost);
  int status = RunGuest(m, options, guest);
  if (options.screen) print();
  m.SetHost(nullptr);
  for (const std::string& notice : scriptHost.Notices()) std::cerr << notice << "\n";
  return status;
}

// What the program left on the PC's screen is printed on the normal screen once the terminal is
// given back, as a DOS user would still see it at the prompt (MRVKEYS's closing text, MRVCONV's
// report, a refusal). What was on the screen before the program is printed with it: the screen
// the machine booted with, which is blank, and what the shell wrote on it, which is nothing for
// the one command a session runs (its prompt and the commands typed, once a program stays
// resident). So a visit that puts back the screen it found, as every MORVEL visit does, leaves
// nothing. Over a shell, what the screen showed when the shell started (`since`) was printed then.
// A notice (a run-time error's report) goes to standard error unless the print shows it.
void ShowWhatWasLeft(const Frame& screen, const std::vector<std::string>& notices,
                     const std::optional<Frame>& since) {
  std::string left = ScreenLeftBehind(screen);
  if (since) {
    std::string before = ScreenLeftBehind(*since);
    if (left.compare(0, before.size(), before) == 0) left.erase(0, before.size());
  }
  std::cout << left << std::flush;
  for (const std::string& notice : notices) {
    if (left.find(notice) == std::string::npos) std::cerr << notice << "\n";
  }
}

// The stand-in's link over the shell, which under the install lines, before the shell's first
// words, says on the normal screen what the user would otherwise find out later, or never: the
// key that pops MORVEL up in this terminal, that the terminal is too small for a pop-up, and
// that $SHELL could not be run.
class OverShellLink : public StandInLink {
 public:
  // How long the start of the shell waits at most for a terminal that has not answered yet.
  static constexpr std::chrono::milliseconds TerminalAnswerWait{300};

  OverShellLink(ShellPassthrough& passthrough, Terminal& terminal, TerminalHost& host, const Options& options,
                std::vector<KeyEvent> hotKey)
      : passthrough_(passthrough),
        terminal_(terminal),
        host_(host),
        options_(options),
        hotKey_(std::move(hotKey)) {}

  void Started(machine::Machine& m, bool stayedResident) override {
    // The line under the install lines names the key by what the terminal is, which its answer
    // to the start-up query tells; a quick install comes before it.
    if (stayedResident) host_.AwaitTerminalAnswer(TerminalAnswerWait);
    passthrough_.Started(m, stayedResident);
    if (!passthrough_.Active()) return;
    Frame screen = CaptureFrame(m);  // a pop-up's screen is the size of the stand-in's
    std::string said = PopUpKeyLine(SubstituteKeyName(options_.substitute), hotKey_, host_.KittyTerminal());
    said += SmallTerminalWarning(screen.columns, screen.rows, terminal_.Size());
    if (!options_.shellCommand) said += ChooseShell().fallback;
    // The shell's output reaches the terminal through the host, so none of it is before this.
    terminal_.Write(RawLines(said));
  }
  std::optional<int> ShellEnded(machine::Machine& m) override { return passthrough_.ShellEnded(m); }

 private:
  // The terminal is raw: lines end CR LF.
  static std::string RawLines(std::string_view text) {
    std::string out;
    for (char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  }

  ShellPassthrough& passthrough_;
  Terminal& terminal_;
  TerminalHost& host_;
  const Options& options_;
  std::vector<KeyEvent> hotKey_;  // the substitute key's chord
};

// --pop-up-at: the hot key pressed at each time of day given. The host's waits wake for the
// next one, and at least once a minute, so that a wall clock set forward is seen in time.
void SchedulePopUps(TerminalHost& host, ShellPassthrough& passthrough, PopUpSchedule& schedule,
                    std::vector<KeyEvent> hotKey) {
  constexpr std::chrono::minutes LookAgain{1};
  std::optional<PopUpSchedule::WallClock::time_point> due = schedule.NextDue();
  if (!due) return;
  auto wait = std::min<PopUpSchedule::WallClock::duration>(*due - PopUpSchedule::Now(), LookAgain);
  auto at = TerminalHost::Clock::now() + std::chrono::duration_cast<TerminalHost::Clock::duration>(wait);
  host.SetDue(at, [&host, &passthrough, &schedule, hotKey](machine::Machine& m) {
    if (schedule.TakeDue(PopUpSchedule::Now())) passthrough.PressHotKey(m, hotKey);
    SchedulePopUps(host, passthrough, schedule, hotKey);
  });
}

int RunInTerminal(machine::Machine& m, const Options& options, const EntryPoint& entry,
                  const std::optional<Substitute>& substitute) {
  std::string error;
  std::unique_ptr<Terminal> terminal = Terminal::Open(error, "/dev/tty", options.overShell);
  if (!terminal) {
    std::cerr << "cannot use the terminal: " << error << "\n"
              << "(run with --keys SCRIPT to run headless)\n";
    return UsageErrorStatus;
  }
  TerminalHost terminalHost(*terminal, substitute, TrueColourTerminal());
  std::optional<ShellPassthrough> passthrough;
  std::optional<OverShellLink> link;
  GuestRun guest = entry.guest;
  std::optional<PopUpSchedule> popUps;
  if (options.overShell) {
    std::vector<KeyEvent> hotKey = (substitute ? *substitute : DefaultSubstitute()).chord;
    passthrough.emplace(*terminal, options.shellCommand);
    link.emplace(*passthrough, *terminal, terminalHost, options, hotKey);
    terminalHost.SetPassthrough(&*passthrough);
    popUps.emplace(options.popUpAt, PopUpSchedule::Now());
    SchedulePopUps(terminalHost, *passthrough, *popUps, hotKey);
    guest = [&](machine::Machine& m, const Options& options) { return entry.overShell(m, options, *link); };
  }
  m.SetHost(&terminalHost);
  std::exception_ptr fault;  // the screen is shown before the fault is reported
  std::optional<int> status = RunKeepingFault(m, options, guest, fault);
  m.SetHost(nullptr);
  Frame screen = CaptureFrame(m);
  // Over a shell the shell's screen stays; of the PC's only what was said there after the shell
  // started is added (the resident copy's unload).
  std::optional<Frame> since;
  if (passthrough && passthrough->ShellStarted()) since = passthrough->StandInScreen();
  passthrough.reset();  // the shell, if it still runs, is hung up on
  terminal.reset();
  ShowWhatWasLeft(screen, terminalHost.Notices(), since);
  if (fault) std::rethrow_exception(fault);
  return *status;
}

// A program that reads no keys runs on a host that has none to give (a key script without
// items: a wait for a key would end the run) and is never given the terminal, so it runs where
// there is none; what it left on the PC's screen is printed as after a run in the terminal.
int RunWithoutTerminal(machine::Machine& m, const Options& options, const GuestRun& guest) {
  ScriptHost noKeys(std::vector<ScriptItem>{});
  m.SetHost(&noKeys);
  std::exception_ptr fault;  // the screen is shown before the fault is reported
  std::optional<int> status = RunKeepingFault(m, options, guest, fault);
  m.SetHost(nullptr);
  ShowWhatWasLeft(CaptureFrame(m), noKeys.Notices(), std::nullopt);
  if (fault) std::rethrow_exception(fault);
  return *status;
}

// A host descriptor the session opened, closed with it.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The whole of what was written to fd, read from its start.
std::string ReadBack(int fd) {
  std::string text;
  char bytes[4096];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, bytes, sizeof bytes, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(bytes, size_t(n));
    at += n;
  }
}

// The program's notification text (its summary on the first line, then the body) sent to the
// desktop; nothing is sent for no text.
int SendNotification(const std::string& text, const EntryPoint& entry) {
  if (text.empty()) return 0;
  size_t end = text.find('\n');
  Notification n{text.substr(0, end), end == std::string::npos ? "" : text.substr(end + 1)};
  while (!n.body.empty() && n.body.back() == '\n') n.body.pop_back();
  if (std::string error = SendDesktopNotification(n); !error.empty()) {
    std::cerr << entry.name << ": " << error << "\n";
    return NotifyFailedStatus;
  }
  return 0;
}

int RunCommand(machine::Machine& m, Options options, const EntryPoint& entry) {
  const CommandRun& command = *options.command;
  std::optional<OwnedFd> inputFile;
  if (command.input && *command.input != "-") {
    inputFile.emplace(::open(command.input->c_str(), O_RDONLY | O_CLOEXEC));
    if (inputFile->get() < 0) {
      std::cerr << entry.name << ": cannot read " << *command.input << ": " << std::strerror(errno) << "\n";
      return UsageErrorStatus;
    }
  }
  // Where a program asks the user (a password), whatever the standard streams are.
  OwnedFd terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  // A notification's text is kept to be sent once the program has ended well.
  std::optional<OwnedFd> notification;
  if (command.toDesktop) {
    notification.emplace(::memfd_create("morvel-notification", MFD_CLOEXEC));
    if (notification->get() < 0) {
      std::cerr << entry.name << ": cannot keep the notification: " << std::strerror(errno) << "\n";
      return FaultStatus;
    }
  }
  options.streams =
      dos::HostStreams{inputFile ? inputFile->get() : STDIN_FILENO,
                       notification ? notification->get() : STDOUT_FILENO, STDERR_FILENO, terminal.get()};
  if (const char* noColour = std::getenv("NO_COLOR"))
    options.environment.push_back(std::string("NO_COLOR=") + noColour);
  std::cout.flush();  // the program writes the descriptors themselves
  ScriptHost noKeys(std::vector<ScriptItem>{});
  m.SetHost(&noKeys);
  std::exception_ptr fault;
  std::optional<int> status = RunKeepingFault(m, options, entry.command, fault);
  m.SetHost(nullptr);
  for (const std::string& notice : noKeys.Notices()) std::cerr << notice << "\n";
  if (fault) std::rethrow_exception(fault);
  if (notification && *status == 0) return SendNotification(ReadBack(notification->get()), entry);
  return *status;
}

// The options of a command that cannot go together with the others.
std::string CommandError(const Options& options, const EntryPoint& entry) {
  if (!options.command) return {};
  const std::string& option = options.command->option;
  if (!entry.command) return option + " is MORVEL's alone";
  if (options.overShell) return option + " cannot go with --over-shell";
  if (options.keys) return option + " runs without a key script";
  return {};
}

// The options of a run over the user's shell that cannot go together.
std::string OverShellError(const Options& options, const EntryPoint& entry) {
  if (options.shellCommand && !options.overShell) return "--shell-command goes with --over-shell";
  if (!options.popUpAt.empty() && !options.overShell) return "--pop-up-at goes with --over-shell";
  if (!options.overShell) return {};
  if (!entry.overShell) return "--over-shell is MORVEL's alone: " + entry.name + " does not stay resident";
  if (options.keys) return "--over-shell runs in a terminal, not on a key script";
  return {};
}

std::string ExitStatusHelp() {
  struct Status {
    std::string code;
    const char* meaning;
  };
  const Status statuses[] = {
      {"0", "the program ended normally"},
      {"N",
       "the program's own exit code, such as a run-time error's number;\n"
       "        with --over-shell, the shell's exit status"},
      {std::to_string(UsageErrorStatus), "a usage error: a host option, the key script or drive C:"},
      {std::to_string(ScriptHost::ScriptEndStatus),
       "the key script ran out while the program waited for a key"},
      {std::to_string(NotifyFailedStatus), "--notify: no session bus or notification server to send to"},
      {std::to_string(FaultStatus), "the simulated machine faulted (a call where no code lives)"},
      {std::to_string(bios::RestartStatus), "Ctrl-Alt-Del restarted the PC, which ends the session"},
      {std::to_string(TerminalHost::StopKeyStatus),
       "Ctrl-\\ ended the session (with --over-shell: Ctrl-] then Ctrl-\\)"},
      {std::to_string(TerminalHost::HangUpStatus), "the terminal went away (its input ended)"},
  };
  std::string out = "Exit status:\n";
  for (const Status& s : statuses)
    out += "  " + s.code + std::string(6 - s.code.size(), ' ') + s.meaning + "\n";
  return out;
}

}  // namespace

std::string CommandLineOf(const Options& options) {
  std::vector<std::string> args{options.command->word};
  args.insert(args.end(), options.command->words.begin(), options.command->words.end());
  args.insert(args.end(), options.programArgs.begin(), options.programArgs.end());
  return DosCommandLine(CommandProgram, args);
}

std::string HelpText(const EntryPoint& entry) {
  return "Usage: " + entry.name +
         " [host options] [program arguments]\n"
         "\n"
         "Host options (taken out before the DOS command line is built):\n" +
         HostOptionsHelp() + "\n" + entry.ownArguments +
         "\n"
         "In a terminal, Ctrl-\\ ends the session at once; the terminal is restored. What the\n"
         "program left on the PC's screen stays on the terminal's screen when it ends.\n"
         "Ctrl-Alt-Del restarts the PC, which ends the session (in a key script: +CTRL +ALT DEL).\n"
         "With --over-shell, Ctrl-\\ is the shell's (it quits the job that runs) and, while the\n"
         "shell has the terminal, so is Ctrl-Alt-Del; there Ctrl-] (the substitute key)\n"
         "followed by Ctrl-\\ within two seconds ends the session at once. The host reads that\n"
         "pair itself, so it works even when the PC is stuck.\n"
         "\n"
         "Key script: whitespace-separated tokens. \"text\" types its characters (\\\" and \\\\;\n"
         "in UTF-8, one beyond ASCII as code page 437, by Alt and its code on the keypad);\n"
         "ESC ENTER TAB BKSP SPACE UP DOWN LEFT RIGHT PGUP PGDN HOME END INS DEL F1..F12\n"
         "SHIFT-TAB; ALT-x and CTRL-x for a letter or digit; +CTRL -CTRL +ALT -ALT +LSHIFT\n"
         "-LSHIFT +RSHIFT -RSHIFT press or release a modifier alone; TICKS:n lets n timer\n"
         "ticks pass; SNAP prints the screen. Names are case-insensitive.\n"
         "\n" +
         ExitStatusHelp();
}

int RunSession(const EntryPoint& entry, const std::vector<std::string>& args) {
  const std::string& programName = entry.name;
  const GuestRun& guest = entry.guest;
  ParseResult parsed = ParseOptions(args);
  if (!parsed.error.empty()) {
    std::cerr << programName << ": " << parsed.error << "\n"
              << "Try '" << programName << " --help'.\n";
    return UsageErrorStatus;
  }
  Options options = parsed.options;
  std::string error = OverShellError(options, entry);
  if (error.empty()) error = CommandError(options, entry);
  if (!error.empty()) {
    std::cerr << programName << ": " << error << "\n"
              << "Try '" << programName << " --help'.\n";
    return UsageErrorStatus;
  }
  if (options.help) {
    std::cout << HelpText(entry);
    return 0;
  }
  if (options.version) {
    std::cout << programName << " (MORVEL) " << MORVEL_VERSION << "\n";
    return 0;
  }
  std::optional<Substitute> substitute = DefaultSubstitute();
  if (options.substitute) {
    SubstituteParse s = ParseSubstitute(*options.substitute);
    if (s.error) {
      std::cerr << programName << ": --substitute: " << s.error->Text() << "\n";
      return UsageErrorStatus;
    }
    substitute = s.substitute;
  }
  if (options.driveC.empty()) options.driveC = DefaultDriveC();
  std::error_code ec;
  std::filesystem::create_directories(options.driveC, ec);
  if (!std::filesystem::is_directory(options.driveC)) {
    std::cerr << programName << ": cannot use " << options.driveC
              << " as drive C: " << (ec ? ec.message() : "not a folder") << "\n";
    return UsageErrorStatus;
  }

  // The printer outlives the machine: a command printer hands over its last printout as it goes.
  std::unique_ptr<machine::PrinterPort> printer = MakePrinterSink(options.printer, options.driveC);
  auto m = std::make_unique<machine::Machine>(options.machine);
  bios::InstallBios(*m);
  m->SetPrinter(printer.get());
  try {
    if (options.command) return RunCommand(*m, options, entry);
    if (options.keys) return RunHeadless(*m, options, guest);
    if (!entry.readsKeys) return RunWithoutTerminal(*m, options, guest);
    return RunInTerminal(*m, options, entry, substitute);
  } catch (const machine::Fault& fault) {
    std::cerr << programName << ": the machine faulted: " << fault.what() << "\n";
    return FaultStatus;
  }
}

}  // namespace host
