// The input side of a pass on the real board: resampling to 900 dpi and trimming the margin.
#include <benchmark/benchmark.h>

#include "artwork_fixture.h"
#include "filters/resample.h"
#include "filters/white_border.h"

namespace {

void ReportNsPerDot(benchmark::State& state, double dots) {
  state.counters["ns_per_dot"] = benchmark::Counter(
      dots, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ResampleBoard(benchmark::State& state, pcb::ResampleSettings settings) {
  if (!pcb::bench::ArtworkAvailable()) {
    state.SkipWithError("board artwork not found");
    return;
  }
  const pcb::SourceBitmap& source = *pcb::bench::ArtworkSource();
  pcb::MonoRaster raster(pcb::bench::kArtworkWidth, pcb::bench::kArtworkHeight);
  for (auto _ : state) {
    pcb::ResampleToRaster(source, raster, settings);
    benchmark::DoNotOptimize(raster.data());
    benchmark::ClobberMemory();
  }
  ReportNsPerDot(state,
                 static_cast<double>(pcb::bench::kArtworkWidth) * pcb::bench::kArtworkHeight);
}
BENCHMARK_CAPTURE(BM_ResampleBoard, default_settings, pcb::ResampleSettings{})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResampleBoard, check_pixels_both_ways,
                  pcb::ResampleSettings{.rowCheckMode = 3, .columnCheckMode = 3})
    ->Unit(benchmark::kMillisecond);

// At its own size the column map is the identity: whole source rows are copied.
void BM_ResampleBoardOwnSize(benchmark::State& state) {
  if (!pcb::bench::ArtworkAvailable()) {
    state.SkipWithError("board artwork not found");
    return;
  }
  const pcb::SourceBitmap& source = *pcb::bench::ArtworkSource();
  pcb::MonoRaster raster(static_cast<uint32_t>(source.width()),
                         static_cast<uint32_t>(source.height()));
  for (auto _ : state) {
    pcb::ResampleToRaster(source, raster, pcb::ResampleSettings{});
    benchmark::DoNotOptimize(raster.data());
    benchmark::ClobberMemory();
  }
  ReportNsPerDot(state, static_cast<double>(raster.width()) * raster.height());
}
BENCHMARK(BM_ResampleBoardOwnSize)->Unit(benchmark::kMillisecond);

// The trimming works in place, so every iteration starts from a fresh copy; the copy is
// timed apart and not counted.
void BM_TrimBoard(benchmark::State& state) {
  if (!pcb::bench::ArtworkAvailable()) {
    state.SkipWithError("board artwork not found");
    return;
  }
  const pcb::SourceBitmap& board = *pcb::bench::ArtworkSource();
  pcb::SourceBitmap source = board;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(board.bytes().begin(), board.bytes().end(), source.bytes().begin());
    state.ResumeTiming();
    pcb::TrimWhiteBorder(source, false);
    benchmark::ClobberMemory();
  }
  ReportNsPerDot(state, double(board.width()) * board.height());
}
BENCHMARK(BM_TrimBoard)->Unit(benchmark::kMillisecond);

}  // namespace
