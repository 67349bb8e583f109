// What the event store costs on the simulated PC: loading, sorting and saving a full table of
// 600 records (what every added event costs), what putting that save on the disk adds to it,
// and reading every record of a 100,000-record file (an archive opened as the event file)
// through the run-time's text files and DOS.
//
//   cmake --build build --target store_bench && build/bench/store_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "datasegment/morvel.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/runtime/program_decl.h"
#include "store/event_file.h"
#include "store/event_table.h"
#include "video/screen.h"

namespace {

constexpr const char* EventFileName = "C:\\COMEVENT";
constexpr const char* HostName = "COMEVENT";

// How the dates and texts of a bench's file are laid out.
enum class Dates {
  Spread,          // over two years in no order, a third with a time of day: as people keep them
  OneDate,         // all on one date, no times: every equal pair costs the plain walks a step
  OneDateAtTimes,  // all on one date, each with a time of day
};

std::string EventFile(int records, uint32_t seed, Dates dates = Dates::Spread) {
  std::mt19937 random(seed);
  std::string bytes = "7 \r\n";
  for (int i = 0; i < records; ++i) {
    char line[64];
    if (dates == Dates::Spread) {
      std::snprintf(line, sizeof line, "%02u/%02u/%04u\r\n", unsigned(random() % 12 + 1),
                    unsigned(random() % 28 + 1), unsigned(1993 + random() % 2));
    } else {
      std::snprintf(line, sizeof line, "03/15/1994\r\n");
    }
    bytes += line;
    bool timed = dates == Dates::OneDateAtTimes || (dates == Dates::Spread && random() % 3 == 0);
    if (timed) {
      std::snprintf(line, sizeof line, "Mon %u:%02u %s ", unsigned(random() % 12 + 1),
                    unsigned(random() % 60), random() % 2 ? "PM" : "AM");
      bytes += line;
    } else {
      bytes += "Tue ";
    }
    bytes += "event number " + std::to_string(i) + " with a line of text\r\n";
  }
  return bytes;
}

// A PC with DOS, drive C: on a fresh temporary folder, and MORVEL's data segment in a program
// whose main runs the measurement.
class StoreMachine {
 public:
  // syncToDisk: whether DOS puts closed files and renames on the host's disk, as it does for
  // every drive MORVEL uses.
  explicit StoreMachine(bool syncToDisk = true) {
    std::string pattern = (std::filesystem::temp_directory_path() / "store-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    bios::InstallBios(machine_);
    dos_ = std::make_unique<dos::Dos>(
        machine_, dos::Settings{.driveC = folder_, .date = {1994, 3, 15}, .syncToDisk = syncToDisk});
  }
  ~StoreMachine() {
    dos_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  void WriteEventFile(const std::string& bytes) const {
    std::ofstream(folder_ / HostName, std::ios::binary) << bytes;
  }
  std::string ReadEventFile() const {
    std::ifstream in(folder_ / HostName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void Run(const std::function<void(morvel::Morvel&)>& main) {
    dos_->InstallProgram("C:\\MORVEL.EXE", rt::DeclareProgram<morvel::MorvelData, morvel::Morvel>(
                                               "MORVEL", {.heapMinBytes = 0x4000}, [&](morvel::Morvel& m) {
                                                 morvel::DetectVideo(m);
                                                 m.store().EventFile = EventFileName;
                                                 main(m);
                                               }));
    dos::ExecResult result = dos_->Exec("C:\\MORVEL.EXE", "");
    if (result.error != 0 || result.exitCode != 0) throw std::runtime_error("the program failed");
  }

 private:
  std::filesystem::path folder_;
  machine::Machine machine_;
  std::unique_ptr<dos::Dos> dos_;
};

// After every addition: SortEventFile, then SaveTable, on a file of 600 records in no order.
void BM_LoadSortSave600(benchmark::State& state, Dates dates) {
  StoreMachine pc;
  const std::string unsorted = EventFile(600, 1993, dates);
  pc.Run([&](morvel::Morvel& m) {
    for (auto _ : state) {
      state.PauseTiming();
      pc.WriteEventFile(unsorted);
      state.ResumeTiming();
      morvel::SortEventFile(m);
      morvel::SaveTable(m);
    }
    if (m.store().EventCount != 600) state.SkipWithError("the save lost records");
  });
  state.SetItemsProcessed(int64_t(state.iterations()) * 600);
}

// One sort and save of the unsorted file, timed from the sort to the end of the save.
double TimedSave(StoreMachine& pc, const std::string& unsorted) {
  pc.WriteEventFile(unsorted);
  double seconds = 0;
  pc.Run([&](morvel::Morvel& m) {
    auto start = std::chrono::steady_clock::now();
    morvel::SortEventFile(m);
    morvel::SaveTable(m);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (m.store().EventCount != 600) throw std::runtime_error("the save lost records");
  });
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// What putting a save on the disk costs: the same sort and save of 600 records on a drive that
// syncs the written file and the renaming folder, and on one that does not, taken in turn so
// that both meet the same disk; their medians and ratio. The time reported is the synced one.
void BM_SaveReachingTheDisk600(benchmark::State& state) {
  StoreMachine synced(true);
  StoreMachine unsynced(false);
  const std::string unsorted = EventFile(600, 1993);
  std::vector<double> on, off;
  for (auto _ : state) {
    double withSync = TimedSave(synced, unsorted);
    off.push_back(TimedSave(unsynced, unsorted));
    on.push_back(withSync);
    state.SetIterationTime(withSync);
  }
  if (synced.ReadEventFile() != unsynced.ReadEventFile()) state.SkipWithError("the two saves differ");
  state.counters["synced_ms"] = Median(on) * 1000;
  state.counters["unsynced_ms"] = Median(off) * 1000;
  state.counters["ratio"] = Median(off) > 0 ? Median(on) / Median(off) : 0;
}

// An add at 600 events whatever the dates: the sort and save of each kind of file in turn (on a
// drive that does not sync: what the disk adds is BM_SaveReachingTheDisk600's), their medians,
// and the slowest against the goal of 2 ms (a ratio under 1 meets it). The time reported is the
// slowest kind's.
void BM_AddAt600WhateverTheDates(benchmark::State& state) {
  constexpr double GoalMs = 2.0;
  const Dates kinds[] = {Dates::Spread, Dates::OneDate, Dates::OneDateAtTimes};
  const char* const names[] = {"spread_ms", "one_date_ms", "one_date_times_ms"};
  StoreMachine pc(false);
  std::vector<std::string> files;
  for (Dates kind : kinds) files.push_back(EventFile(600, 1993, kind));
  std::vector<double> times[3];
  for (auto _ : state) {
    double slowest = 0;
    for (size_t k = 0; k < files.size(); ++k) {
      double seconds = TimedSave(pc, files[k]);
      times[k].push_back(seconds);
      slowest = std::max(slowest, seconds);
    }
    state.SetIterationTime(slowest);
  }
  double worst = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    state.counters[names[k]] = Median(times[k]) * 1000;
    worst = std::max(worst, Median(times[k]) * 1000);
  }
  state.counters["ratio"] = worst / GoalMs;
}

// The two sorts alone, on a loaded table shuffled anew each time: what the file work adds is the
// difference.
void BM_Sort600(benchmark::State& state) {
  StoreMachine pc;
  pc.WriteEventFile(EventFile(600, 1993));
  pc.Run([&](morvel::Morvel& m) {
    morvel::SortEventFile(m);
    morvel::StoreState saved = m.store();
    for (auto _ : state) {
      state.PauseTiming();
      for (int slot = 1; slot <= morvel::EventTableSlots; ++slot) {
        m.store().Slot(slot) = saved.Slot(slot);
      }
      std::mt19937 random(uint32_t(state.iterations()));
      for (int slot = 600; slot > 1; --slot) {
        std::swap(m.store().Slot(slot), m.store().Slot(int(random() % unsigned(slot)) + 1));
      }
      state.ResumeTiming();
      morvel::SortByDate(m);
      morvel::SortByTime(m);
    }
  });
  state.SetItemsProcessed(int64_t(state.iterations()) * 600);
}

// Every record of a 100,000-record file through ReadEvent, as CountEvents and the list read it.
void BM_Read100000Records(benchmark::State& state) {
  StoreMachine pc;
  const std::string archive = EventFile(100000, 1994);
  pc.WriteEventFile(archive);
  pc.Run([&](morvel::Morvel& m) {
    for (auto _ : state) {
      morvel::OpenEventFile(m, rt::Tested);
      morvel::ParseHeader(m);
      uint32_t records = 0;
      while (!morvel::EventFileEnded(m, rt::Tested)) {
        morvel::ReadEvent(m, rt::Tested);
        ++records;
      }
      if (records != 100000) state.SkipWithError("records went missing");
    }
  });
  state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archive.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_LoadSortSave600, spread, Dates::Spread)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSortSave600, one_date, Dates::OneDate)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSortSave600, one_date_times, Dates::OneDateAtTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReachingTheDisk600)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddAt600WhateverTheDates)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read100000Records)->Unit(benchmark::kMillisecond);
