// The event-file reader on any file: counting, the loads and a rewrite never overflow the table,
// agree on the number of records, and a file of at most 600 records reads back the same after
// SaveTable (deleted records dropped).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "datasegment/morvel.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/runtime/program_decl.h"
#include "store/event_file.h"
#include "store/event_table.h"

namespace {

struct Slot {
  std::string date;
  std::string text;
  bool operator==(const Slot&) const = default;
};

std::vector<Slot> Loaded(morvel::Morvel& m) {
  std::vector<Slot> out;
  for (int i = 1; i < m.store().NextSlot; ++i)
    out.push_back({m.store().Slot(i).date.str(), m.store().Slot(i).text.str()});
  return out;
}

void Check(morvel::Morvel& m) {
  morvel::StoreState& s = m.store();
  s.EventFile = "C:\\COMEVENT";
  morvel::CountEvents(m);
  uint32_t count = s.EventCount;

  morvel::LoadTable(m);
  if (s.NextSlot < 2 || s.NextSlot > morvel::EventTableSlots + 1) std::abort();
  if (count <= uint32_t(morvel::EventTableSlots) && s.NextSlot != std::max<uint32_t>(count, 1) + 1)
    std::abort();
  if (s.tableOverflow != (count > uint32_t(morvel::EventTableSlots))) std::abort();
  std::vector<Slot> first = Loaded(m);

  morvel::SaveTable(m);
  if (rt::IoPending(m)) std::abort();
  if (count > uint32_t(morvel::EventTableSlots)) return;
  std::vector<Slot> kept;
  for (const Slot& slot : first) {
    if (!slot.date.empty()) kept.push_back(slot);
  }
  if (s.EventCount != kept.size()) std::abort();
  morvel::LoadTable(m);
  std::vector<Slot> again = Loaded(m);
  if (kept.empty()) kept.push_back({});  // a file with a header alone loads one empty slot
  if (again != kept) std::abort();
}

struct Pc {
  Pc() {
    std::string pattern = (std::filesystem::temp_directory_path() / "event-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    bios::InstallBios(mach);
    dos = std::make_unique<dos::Dos>(mach, dos::Settings{.driveC = folder});
    dos->InstallProgram("C:\\MORVEL.EXE", rt::DeclareProgram<morvel::MorvelData, morvel::Morvel>(
                                              "MORVEL", {}, [](morvel::Morvel& m) { Check(m); }));
  }
  std::filesystem::path folder;
  machine::Machine mach;
  std::unique_ptr<dos::Dos> dos;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Pc pc;
  std::filesystem::remove(pc.folder / "COMEVENT.$$$");
  std::ofstream(pc.folder / "COMEVENT", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  dos::ExecResult result = pc.dos->Exec("C:\\MORVEL.EXE", "");
  if (result.error != 0 || result.exitCode != 0) std::abort();
  return 0;
}
