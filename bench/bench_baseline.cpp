// The yardstick for every stage: one sweep that reads and writes every byte of a raster of
// the benchmark board's size once.
#include <benchmark/benchmark.h>

#include "raster/mono_raster.h"

namespace {

void BM_BaselineSweep(benchmark::State& state) {
  pcb::MonoRaster raster(4100, 3838);
  for (auto _ : state) {
    for (uint8_t& b : raster.bytes()) b = static_cast<uint8_t>(b ^ 0x5A);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_dot"] = benchmark::Counter(
      static_cast<double>(raster.width()) * raster.height(),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BaselineSweep)->Unit(benchmark::kMillisecond);

}  // namespace
