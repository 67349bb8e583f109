#include "support/morvel_dos_fixture.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "host/headless/key_script.h"
#include "platform/bios/bios.h"
#include "platform/machine/fault.h"
#include "platform/runtime/program_decl.h"
#include "video/screen.h"

namespace testing_support {

namespace {
constexpr std::string_view ProgramPath = "C:\\MORVELT.EXE";
constexpr std::string_view ProgramName = "MORVELT";
// Room as MORVEL has it: a stack for the dialogs and a heap for the saved screens.
constexpr rt::ImageSizes Sizes{
    .codeBytes = 0x2000, .stackBytes = 0x4000, .heapMinBytes = 0x4000, .heapMaxBytes = 0xA0000};
constexpr uint16_t ColourText = 0xB800;
constexpr int Columns = 80;

std::filesystem::path MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "morvel-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}
}  // namespace

MorvelOnDos::MorvelOnDos(dos::Date today) : folder_(MakeTempFolder()) {
  bios::InstallBios(mach);
  dos::Settings settings;
  settings.driveC = folder_;
  settings.date = today;
  dos_ = std::make_unique<dos::Dos>(mach, settings);
}

MorvelOnDos::~MorvelOnDos() {
  mach.SetHost(nullptr);
  dos_.reset();
  std::error_code ec;
  // A file the program left read-only must not keep its folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_, ec)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(folder_, ec);
}

MorvelOnDos::RunResult MorvelOnDos::Run(const std::function<void(morvel::Morvel&)>& body,
                                        std::string_view keys, std::string_view commandTail) {
  host::KeyScript script = host::ParseKeyScript(keys);
  if (script.error) throw std::invalid_argument(script.error->Text());
  host_ = std::make_unique<host::ScriptHost>(std::move(script.items), [this] {
    if (onSnap) onSnap();
  });
  mach.SetHost(host_.get());

  dos_->InstallProgram(ProgramPath, rt::DeclareProgram<morvel::MorvelData, morvel::Morvel>(
                                        ProgramName, Sizes, [body](morvel::Morvel& m) {
                                          morvel::DetectVideo(m);
                                          body(m);
                                        }));
  RunResult result;
  try {
    result.exec = dos_->Exec(ProgramPath, commandTail);
  } catch (const machine::MachineStop& stop) {
    // DOS still thinks the program runs: the machine is of no further use after this.
    if (stop.exitStatus != host::ScriptHost::ScriptEndStatus) throw;
    result.waitedPastScript = true;
  }
  result.bells = host_->Bells();
  return result;
}

void MorvelOnDos::WriteFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(HostPath(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + HostPath(name).string());
}

std::string MorvelOnDos::ReadFile(std::string_view name) const {
  std::ifstream in(HostPath(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint8_t MorvelOnDos::CharAt(int row, int column) const {
  return mach.memory().Byte({ColourText, uint16_t(((row - 1) * Columns + column - 1) * 2)});
}

uint8_t MorvelOnDos::AttrAt(int row, int column) const {
  return mach.memory().Byte({ColourText, uint16_t(((row - 1) * Columns + column - 1) * 2 + 1)});
}

std::string MorvelOnDos::RowText(int row) const {
  std::string s;
  for (int column = 1; column <= Columns; ++column) s.push_back(char(CharAt(row, column)));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

}  // namespace testing_support
