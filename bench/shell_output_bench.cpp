// The shell's output through the host's filter, as `cat` of a large file gives it: 50 MB in
// the pieces the pass-through reads from the pty at a time, plain text and text with a colour
// change on every line. Reports MB/s; each run checks that every byte reached the terminal.
#include <benchmark/benchmark.h>

#include <string>

#include "host/shell/shell_output.h"
#include "host/shell/shell_passthrough.h"

namespace {

constexpr size_t TotalBytes = 50u << 20;
constexpr size_t ReadBytes = host::ShellPassthrough::ReadLimit;

std::string Lines(bool coloured) {
  std::string text;
  for (int line = 0; text.size() < (1u << 16); ++line) {
    if (coloured) text += "\x1b[3" + std::to_string(line % 8) + "m";
    text += "line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog";
    if (coloured) text += "\x1b[0m";
    text += "\r\n";
  }
  return text;
}

void FilterOutput(benchmark::State& state, bool coloured) {
  const std::string text = Lines(coloured);
  for (auto _ : state) {
    host::ShellOutputFilter filter;
    host::ShellOutputFilter::Result result;
    size_t passed = 0, fed = 0;
    while (fed < TotalBytes) {
      for (size_t at = 0; at < text.size(); at += ReadBytes) {
        filter.Filter(std::string_view(text).substr(at, ReadBytes), result);
        passed += result.toTerminal.size();
        result.toTerminal.clear();  // written to the terminal
      }
      fed += text.size();
    }
    if (passed != fed) state.SkipWithError("bytes were lost on the way");
    benchmark::DoNotOptimize(passed);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) *
                          int64_t((TotalBytes + text.size() - 1) / text.size() * text.size()));
}

void BM_ShellOutputPlainText(benchmark::State& state) {
  FilterOutput(state, false);
}
void BM_ShellOutputColouredText(benchmark::State& state) {
  FilterOutput(state, true);
}
BENCHMARK(BM_ShellOutputPlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellOutputColouredText)->Unit(benchmark::kMillisecond);

}  // namespace
