// Black widening on the real board at 900 dpi: one pass of each routine, the default call
// (24 passes at most, distance 13) and the alternating driver, and a count of -1.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "artwork_fixture.h"
#include "filters/black_widening.h"

namespace {

using pcb::WideningSide;

constexpr uint32_t kDefaultWidth = 24;
constexpr uint32_t kDefaultGap = 13;

void ReportNsPerDot(benchmark::State& state, double dots) {
  state.counters["ns_per_dot"] = benchmark::Counter(
      dots, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double Dots(const pcb::MonoRaster& raster) {
  return static_cast<double>(raster.width()) * raster.height();
}

enum class Routine { Horizontal, Vertical, HV };

void Call(pcb::MonoRaster& raster, Routine routine, uint32_t minWidth, WideningSide side) {
  switch (routine) {
    case Routine::Horizontal:
      pcb::WidenBlackHorizontal(raster, {minWidth, kDefaultGap, false, side});
      break;
    case Routine::Vertical:
      pcb::WidenBlackVertical(raster, {minWidth, kDefaultGap, false, side});
      break;
    case Routine::HV:
      pcb::WidenBlackHV(raster, minWidth, kDefaultGap);
      break;
  }
}

// How many passes of a default call of a routine run before two in a row change nothing.
double PassesUntilSettled(Routine routine, uint32_t minWidth) {
  pcb::MonoRaster raster = pcb::bench::ArtworkRaster();
  uint32_t passes = 0;
  uint32_t quiet = 0;
  while (quiet < 2 && passes < minWidth) {
    const pcb::MonoRaster before = raster;
    Call(raster, routine, minWidth,
         passes % 2 == 0 ? WideningSide::BeforeOnce : WideningSide::AfterOnce);
    quiet = raster == before ? quiet + 1 : 0;
    ++passes;
  }
  return passes;
}

// The routines work in place, so every iteration starts from a fresh copy of the board; the
// copy is not timed.
void BM_WidenBlack(benchmark::State& state, Routine routine, uint32_t minWidth, WideningSide side) {
  if (!pcb::bench::ArtworkAvailable()) {
    state.SkipWithError("board artwork not found");
    return;
  }
  const pcb::MonoRaster& board = pcb::bench::ArtworkRaster();
  pcb::MonoRaster raster = board;
  for (auto _ : state) {
    state.PauseTiming();
    raster = board;
    state.ResumeTiming();
    Call(raster, routine, minWidth, side);
    benchmark::DoNotOptimize(raster.data());
    benchmark::ClobberMemory();
  }
  ReportNsPerDot(state, Dots(board));
  if (side == WideningSide::Alternating && routine != Routine::HV && minWidth <= 1000) {
    const double passes = PassesUntilSettled(routine, minWidth);
    state.counters["passes"] = passes;
    state.counters["ns_per_dot_per_pass"] = benchmark::Counter(
        Dots(board) * passes,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
}

BENCHMARK_CAPTURE(BM_WidenBlack, horizontal_one_pass, Routine::Horizontal, kDefaultWidth,
                  WideningSide::BeforeOnce)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WidenBlack, vertical_one_pass, Routine::Vertical, kDefaultWidth,
                  WideningSide::BeforeOnce)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WidenBlack, horizontal_default, Routine::Horizontal, kDefaultWidth,
                  WideningSide::Alternating)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WidenBlack, vertical_default, Routine::Vertical, kDefaultWidth,
                  WideningSide::Alternating)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WidenBlack, hv_24_cycles, Routine::HV, kDefaultWidth,
                  WideningSide::Alternating)
    ->Unit(benchmark::kMillisecond);
// MinimumPixelE -1: every run is short, and the passes go on until the picture settles.
BENCHMARK_CAPTURE(BM_WidenBlack, horizontal_minus_one, Routine::Horizontal, 0xFFFFFFFFu,
                  WideningSide::Alternating)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_WidenBlack, vertical_minus_one, Routine::Vertical, 0xFFFFFFFFu,
                  WideningSide::Alternating)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_WidenBlack, hv_minus_one, Routine::HV, 0xFFFFFFFFu, WideningSide::Alternating)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
