#pragma once
// The calendar commands run as a user runs them: the real `morvel` with --import-ics or
// --export-ics on a drive C: of its own, today 3 January 2027, in Berlin's time zone.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_process.h"
#include "platform/dos/dos_fixture.h"
#include "support/event_records.h"

namespace ics_test {

using commands_test::CommandOutcome;
using commands_test::CommandSetup;

constexpr const char* Today = "2027-01-03";  // a Sunday
constexpr const char* Zone = "TZ=Europe/Berlin";

inline std::string Fixture(const std::string& name) {
  return std::string(MORVEL_SOURCE_DIR) + "/tests/commands/fixtures/" + name;
}

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using testing_support::Records;

struct IcsRun {
  std::filesystem::path Path(const std::string& name) const { return drive.path() / name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const { return ReadAll(Path(name)); }
  bool Has(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  CommandOutcome Run(std::vector<std::string> options, std::vector<std::string> arguments,
                     CommandSetup setup = {}) const {
    setup.args = {"--drive-c", drive.path().string(), "--date", Today};
    setup.args.insert(setup.args.end(), options.begin(), options.end());
    setup.args.insert(setup.args.end(), arguments.begin(), arguments.end());
    setup.environment.push_back(Zone);
    return commands_test::RunMorvelCommand(setup);
  }
  // The calendar `ics` (a host path) added to the event file MORVEL's `arguments` name.
  CommandOutcome Import(const std::string& ics, std::vector<std::string> arguments = {},
                        CommandSetup setup = {}) const {
    return Run({"--import-ics", ics}, std::move(arguments), std::move(setup));
  }
  // The same for a calendar given as its text.
  CommandOutcome ImportText(const std::string& text, std::vector<std::string> arguments = {},
                            CommandSetup setup = {}) const {
    std::filesystem::path ics = drive.path() / ".." / (drive.path().filename().string() + ".ics");
    std::ofstream(ics, std::ios::binary) << text;
    CommandOutcome outcome = Import(ics.string(), std::move(arguments), std::move(setup));
    std::filesystem::remove(ics);
    return outcome;
  }
  CommandOutcome Export(std::vector<std::string> arguments = {}, CommandSetup setup = {}) const {
    return Run({"--export-ics"}, std::move(arguments), std::move(setup));
  }

  dos_test::TempFolder drive;
};

inline std::string Calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\n" + events + "END:VCALENDAR\r\n";
}
inline std::string Event(const std::string& lines) {
  return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
}

}  // namespace ics_test
