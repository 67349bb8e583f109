// What the terminal renderer costs: bytes sent and time taken for a whole 80 x 25 screen and for
// a screen where one cell changed.
#include <benchmark/benchmark.h>

#include "host/terminal/frame.h"
#include "host/terminal/renderer.h"

namespace {

constexpr host::TerminalSize Size80x25{80, 25};

// Every cell a different character and colour from its neighbour, so each one needs its own
// SGR: the worst case for a full redraw.
host::Frame VariedFrame() {
  host::Frame f(80, 25);
  for (int row = 0; row < f.rows; ++row) {
    for (int column = 0; column < f.columns; ++column) {
      int n = row * f.columns + column;
      f.At(row, column) = {uint8_t(0x20 + n % 0xE0), uint8_t((n * 37) & 0xFF)};
    }
  }
  f.cursorShown = true;
  f.cursorRow = 24;
  f.cursorColumn = 0;
  return f;
}

// A typical screen: white on blue with a box and a highlighted line.
host::Frame TypicalFrame() {
  host::Frame f(80, 25, {' ', 0x1F});
  for (int column = 1; column < 79; ++column) {
    f.At(1, column).ch = 0xCD;
    f.At(23, column).ch = 0xCD;
    f.At(12, column).attr = 0x70;
  }
  return f;
}

void Report(benchmark::State& state, size_t bytes) {
  state.counters["bytes_per_frame"] = double(bytes) / double(state.iterations());
  state.SetBytesProcessed(int64_t(bytes));
}

void FullFrame(benchmark::State& state, const host::Frame& frame, bool trueColour) {
  host::Renderer renderer({.trueColour = trueColour});
  size_t bytes = 0;
  for (auto _ : state) {
    renderer.Invalidate();
    std::string out = renderer.Render(frame, Size80x25);
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  Report(state, bytes);
}

void BM_FullFrameVaried(benchmark::State& state) {
  FullFrame(state, VariedFrame(), false);
}
void BM_FullFrameVariedTrueColour(benchmark::State& state) {
  FullFrame(state, VariedFrame(), true);
}
void BM_FullFrameTypical(benchmark::State& state) {
  FullFrame(state, TypicalFrame(), false);
}

void BM_OneCellChange(benchmark::State& state) {
  host::Frame frame = TypicalFrame();
  host::Renderer renderer;
  renderer.Render(frame, Size80x25);
  size_t bytes = 0;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    frame.At(12, 40) = flip ? host::Cell{0x18, 0x1E} : host::Cell{' ', 0x70};
    std::string out = renderer.Render(frame, Size80x25);
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  Report(state, bytes);
}

void BM_NoChange(benchmark::State& state) {
  host::Frame frame = VariedFrame();
  host::Renderer renderer;
  renderer.Render(frame, Size80x25);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = renderer.Render(frame, Size80x25);
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  Report(state, bytes);
}

void BM_CaptureFrame(benchmark::State& state) {
  machine::Machine m;
  m.memory().SetByte({0x40, 0x49}, 3);
  m.memory().SetWord({0x40, 0x4A}, 80);
  m.memory().SetByte({0x40, 0x84}, 24);
  for (auto _ : state) {
    host::Frame f = host::CaptureFrame(m);
    benchmark::DoNotOptimize(f);
  }
}

BENCHMARK(BM_FullFrameVaried);
BENCHMARK(BM_FullFrameVariedTrueColour);
BENCHMARK(BM_FullFrameTypical);
BENCHMARK(BM_OneCellChange);
BENCHMARK(BM_NoChange);
BENCHMARK(BM_CaptureFrame);

}  // namespace
