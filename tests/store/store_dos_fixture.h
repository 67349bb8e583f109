#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datasegment/morvel.h"
#include "platform/dos/dos_fixture.h"
#include "platform/runtime/program_decl.h"
#include "video/screen.h"

namespace morvel::testing {

// MORVEL's data segment in a program that DOS runs, on a drive C: that outlives the machine, so
// that a second machine can look at what the first one left.
class StoreOnDos {
 public:
  static constexpr const char* EventFileName = "C:\\COMEVENT";
  static constexpr const char* HostName = "COMEVENT";

  StoreOnDos() { Boot(); }

  // A new machine on the same drive: what the old one left on disk stays. `driveBytes`, when
  // not 0, is all the drive holds (a full disk).
  void Boot(uint64_t driveBytes = 0) {
    dosMachine.reset();
    dosMachine = std::make_unique<dos_test::DosMachine>(
        [driveBytes](dos::Settings& s) { s.driveBytes = driveBytes; }, drive.path());
  }

  // Runs body as a program with MORVEL's data segment and the event file named.
  dos::ExecResult RunMorvel(const std::function<void(Morvel&)>& body) {
    return dosMachine->RunProgram<MorvelData>(
        [&](rt::Program& p) {
          Morvel m(p.machine(), p.dataSegment());
          DetectVideo(m);  // as the program start does, before any window is drawn
          m.store().EventFile = EventFileName;
          body(m);
        },
        {}, "MORVEL.EXE", {.codeBytes = 0x1000, .stackBytes = 0x2000, .heapMinBytes = 0x4000});
  }

  machine::Machine& mach() { return dosMachine->m; }
  std::filesystem::path Host(const std::string& name) const { return drive.path() / name; }
  void WriteFile(const std::string& bytes, const char* name = HostName) {
    dos_test::WriteHostFile(Host(name), bytes);
  }
  std::string ReadFile(const char* name = HostName) const { return dos_test::ReadHostFile(Host(name)); }
  bool Exists(const char* name) const { return std::filesystem::exists(Host(name)); }
  // Every name in the drive's folder, in order: what a save left beside the event file shows.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(drive.path()))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  dos_test::TempFolder drive;
  std::unique_ptr<dos_test::DosMachine> dosMachine;
};

// An event file's bytes: the header, then each record's two lines, all with CR LF.
struct FileRecord {
  std::string date;
  std::string text;
};
inline std::string EventFileBytes(const std::string& header, const std::vector<FileRecord>& records) {
  std::string bytes = header + "\r\n";
  for (const auto& r : records) bytes += r.date + "\r\n" + r.text + "\r\n";
  return bytes;
}

// n records on distinct days of 1993 and 1994, numbered in their text, in the order given.
inline std::vector<FileRecord> NumberedRecords(int n, int first = 0) {
  std::vector<FileRecord> out;
  for (int i = first; i < first + n; ++i) {
    char date[32];
    int day = i % 700;
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", day / 28 % 12 + 1, day % 28 + 1, 1993 + day / 336);
    out.push_back({date, "Mon event " + std::to_string(i)});
  }
  return out;
}

}  // namespace morvel::testing
