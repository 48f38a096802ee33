// The width check alone: the real board converted at 900 dpi (4100 x 3838 dots), and the same
// artwork resampled to a large board of 7500 x 4300 dots; limits of 0.2 mm at 900 dpi.
#include <benchmark/benchmark.h>

#include "artwork_fixture.h"
#include "filters/resample.h"
#include "filters/width_check.h"

namespace {

constexpr double kLimitDots = 0.2 * 900 / 25.4;

const pcb::MonoRaster& LargeBoard() {
  static const pcb::MonoRaster raster = [] {
    pcb::MonoRaster r(7500, 4300);
    if (pcb::bench::ArtworkAvailable()) {
      pcb::ResampleToRaster(*pcb::bench::ArtworkSource(), r, pcb::ResampleSettings{});
    }
    return r;
  }();
  return raster;
}

void RunCheck(benchmark::State& state, const pcb::MonoRaster& raster) {
  if (!pcb::bench::ArtworkAvailable()) {
    state.SkipWithError("no board artwork in the shared test data");
    return;
  }
  for (auto _ : state) {
    pcb::WidthCheck result = pcb::CheckWidths(raster, kLimitDots, kLimitDots);
    benchmark::DoNotOptimize(result);
  }
  state.counters["dots"] = static_cast<double>(raster.width()) * raster.height();
}

void BM_CheckWidths_Board900dpi(benchmark::State& state) {
  RunCheck(state, pcb::bench::ArtworkRaster());
}
BENCHMARK(BM_CheckWidths_Board900dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckWidths_Board7500x4300(benchmark::State& state) { RunCheck(state, LargeBoard()); }
BENCHMARK(BM_CheckWidths_Board7500x4300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
