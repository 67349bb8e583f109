#include "support/morvel_run.h"

#include <sys/stat.h>

#include <stdexcept>

#include "codepage/cp437.h"
#include "host/headless/key_script.h"
#include "host/headless/script_host.h"
#include "platform/bios/bios.h"
#include "platform/drivers/drivers.h"
#include "platform/shell/shell.h"
#include "start/start_program.h"

namespace testing_support {

namespace {
class CollectingPrinter : public machine::PrinterPort {
 public:
  CollectingPrinter(std::string& out, bool ready, std::optional<size_t> failsAfter)
      : out_(out), ready_(ready), failsAfter_(failsAfter) {}
  bool Ready() const override { return ready_; }
  bool Write(uint8_t byte) override {
    if (failsAfter_ && out_.size() >= *failsAfter_) return false;
    out_.push_back(char(byte));
    return true;
  }

 private:
  std::string& out_;
  bool ready_;
  std::optional<size_t> failsAfter_;
};
}  // namespace

std::string MorvelRun::Screen::Row(int row) const {
  std::string line;
  for (int column = 0; column < frame.columns; ++column) line.push_back(char(frame.At(row - 1, column).ch));
  size_t end = line.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? "" : line.substr(0, end + 1);
}

bool MorvelRun::Screen::Contains(const std::string& text) const {
  for (int row = 1; row <= frame.rows; ++row) {
    if (Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string MorvelRun::Screen::Text() const {
  std::string all;
  for (int row = 1; row <= frame.rows; ++row) {
    for (char ch : Row(row)) all += codepage::Cp437ToUtf8(uint8_t(ch));
    all += "\n";
  }
  return all;
}

MorvelRun::MorvelRun(dos::Date date, machine::Config config) : date(date), config(config) {}

int MorvelRun::Run(const std::string& args, const std::string& script) {
  host::KeyScript keys = host::ParseKeyScript(script);
  if (keys.error) throw std::invalid_argument("key script: " + keys.error->Text());
  machine::Machine m(config);
  bios::InstallBios(m);
  CollectingPrinter printer(printed, printerReady, printerFailsAfter);
  m.SetPrinter(&printer);
  host::ScriptHost scriptHost(std::move(keys.items), [&] {
    snaps.push_back({host::CaptureFrame(m)});
    if (atSnap) atSnap(m);
  });
  m.SetHost(&scriptHost);
  int status;
  {
    dos::Dos dos(m, {.driveC = drive.path(), .date = date});
    drivers::InstallDrivers(m, dos);
    shell::Install(dos);
    dos.InstallProgram("C:\\MORVEL.EXE", morvel::Image());
    try {
      status = shell::Run(dos, args.empty() ? "MORVEL" : "MORVEL " + args);
    } catch (const machine::MachineStop& stop) {
      status = stop.exitStatus;
    }
  }
  snaps.push_back({host::CaptureFrame(m)});
  notices.insert(notices.end(), scriptHost.Notices().begin(), scriptHost.Notices().end());
  bells += scriptHost.Bells();
  m.SetHost(nullptr);
  m.SetPrinter(nullptr);
  return status;
}

bool MorvelRun::ReadOnly(const std::string& name) const {
  struct stat st {};
  if (::stat(Host(name).c_str(), &st) != 0) return false;
  return (st.st_mode & S_IWUSR) == 0;
}

std::string EventFile(const std::string& header,
                      const std::vector<std::pair<std::string, std::string>>& records) {
  std::string bytes = header + "\r\n";
  for (const auto& [date, text] : records) bytes += date + "\r\n" + text + "\r\n";
  return bytes;
}

}  // namespace testing_support
