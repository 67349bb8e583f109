#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/headless/key_script.h"
#include "host/headless/screen_print.h"
#include "host/headless/script_host.h"
#include "hotkeys/mrvkeys.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_fixture.h"
#include "platform/machine/machine.h"
#include "platform/shell/shell.h"

namespace hotkeys_test {

constexpr machine::FarPtr KeyboardFlags{0x0040, 0x0017};
constexpr std::string_view HotkeyFile = "MRVHOTK.CFG";

// MRVKEYS on a headless machine: BIOS, DOS on a temporary drive C:, the program installed as
// C:\MRVKEYS.EXE and run from the command interpreter. The screen is kept at every SNAP of a
// key script and when the machine stops, as the headless screen print gives it.
class MrvkeysRun {
 public:
  explicit MrvkeysRun(machine::Config config = {}) : config(config) {}

  // The exit status: the program's exit code, or 3 when the keys ran out.
  int Run(machine::HostLink& host) {
    machine::Machine m(config);
    bios::InstallBios(m);
    m.SetHost(&host);
    snapshot_ = [this, &m] { screens.push_back(host::PrintScreen(m, false)); };
    int status;
    {
      dos::Dos dos(m, {.driveC = drive.path(), .date = {1994, 3, 15}});
      shell::Install(dos);
      dos.InstallProgram("C:\\MRVKEYS.EXE", hotkeys::Image());
      if (flagsAtStart) m.memory().SetByte(KeyboardFlags, *flagsAtStart);
      try {
        status = shell::Run(dos, "MRVKEYS");
      } catch (const machine::MachineStop& stop) {
        status = stop.exitStatus;
      }
    }
    snapshot_();
    snapshot_ = {};
    m.SetHost(nullptr);
    return status;
  }

  int RunScript(const std::string& script) {
    host::KeyScript keys = host::ParseKeyScript(script);
    if (keys.error) throw std::invalid_argument("key script: " + keys.error->Text());
    host::ScriptHost host(std::move(keys.items), [this] { Snap(); });
    return Run(host);
  }

  // What a host calls to keep the screen now.
  void Snap() {
    if (snapshot_) snapshot_();
  }

  bool FileExists() const { return std::filesystem::exists(drive.path() / HotkeyFile); }
  std::string File() const { return dos_test::ReadHostFile(drive.path() / HotkeyFile); }
  void WriteFile(const std::string& bytes) const {
    dos_test::WriteHostFile(drive.path() / HotkeyFile, bytes);
  }
  const std::string& LastScreen() const { return screens.back(); }

  dos_test::TempFolder drive;
  machine::Config config;
  std::optional<uint8_t> flagsAtStart;  // the keyboard flag byte as MRVKEYS finds it
  std::vector<std::string> screens;

 private:
  std::function<void()> snapshot_;
};

inline bool Contains(const std::string& screen, std::string_view text) {
  return screen.find(text) != std::string::npos;
}

// The second line of a hot-key file's bytes: the description.
inline std::string DescriptionOf(const std::string& fileBytes) {
  size_t start = fileBytes.find("\r\n") + 2;
  return fileBytes.substr(start, fileBytes.find("\r\n", start) - start);
}

}  // namespace hotkeys_test
