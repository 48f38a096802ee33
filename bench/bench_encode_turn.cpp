// The output-side stages on a raster of the benchmark board's size: mirroring, the quarter
// turn and the result encoding, into a memory block and into a sink that only counts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "filters/mirror_turn.h"
#include "picture_io/result_bitmap.h"

namespace {

constexpr uint32_t kWidth = 4100;
constexpr uint32_t kHeight = 3838;

// Tracks of black with noise, so that neither all-white nor all-black bytes dominate.
pcb::MonoRaster BoardLikeRaster() {
  pcb::MonoRaster raster(kWidth, kHeight);
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (uint32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = raster.row(y);
    for (uint32_t i = 0; i < raster.stride(); ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      const bool track = ((y / 40) + (i / 6)) % 3 == 0;
      row[i] = track ? static_cast<uint8_t>(0xFF ^ (state & 0x11))
                     : static_cast<uint8_t>(state & state >> 8);
    }
    row[raster.stride() - 1] &= raster.lastByteMask();
  }
  return raster;
}

void SetDotRate(benchmark::State& state) {
  state.counters["ns_per_dot"] = benchmark::Counter(
      static_cast<double>(kWidth) * kHeight,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

class CountingSink : public pcb::ByteSink {
 public:
  std::size_t write(std::span<const uint8_t> bytes) override {
    total += bytes.size();
    benchmark::DoNotOptimize(bytes.data());
    return bytes.size();
  }
  std::size_t total = 0;
};

void BM_MirrorRows(benchmark::State& state) {
  pcb::MonoRaster raster = BoardLikeRaster();
  for (auto _ : state) {
    pcb::MirrorRows(raster);
    benchmark::ClobberMemory();
  }
  SetDotRate(state);
}
BENCHMARK(BM_MirrorRows)->Unit(benchmark::kMillisecond);

void BM_QuarterTurn(benchmark::State& state) {
  const pcb::MonoRaster raster = BoardLikeRaster();
  for (auto _ : state) {
    pcb::MonoRaster turned = pcb::QuarterTurn(raster);
    benchmark::DoNotOptimize(turned.data());
  }
  SetDotRate(state);
}
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond);

// One result block per iteration, made by `make` from the board-like raster.
template <class Make>
void MakeBlocks(benchmark::State& state, Make make) {
  const pcb::MonoRaster raster = BoardLikeRaster();
  for (auto _ : state) {
    pcb::ByteBlock block = make(raster);
    benchmark::DoNotOptimize(block.data());
  }
  SetDotRate(state);
}

void BM_EncodeToMemory(benchmark::State& state) {
  MakeBlocks(state,
             [](const pcb::MonoRaster& r) { return pcb::EncodeResultBitmapToMemory(r, 900); });
}
BENCHMARK(BM_EncodeToMemory)->Unit(benchmark::kMillisecond);

// The handover of a turned pass: turned and then encoded, or encoded turned in one step.
void BM_TurnThenEncodeToMemory(benchmark::State& state) {
  MakeBlocks(state, [](const pcb::MonoRaster& r) {
    return pcb::EncodeResultBitmapToMemory(pcb::QuarterTurn(r), 900);
  });
}
BENCHMARK(BM_TurnThenEncodeToMemory)->Unit(benchmark::kMillisecond);

void BM_EncodeQuarterTurned(benchmark::State& state) {
  MakeBlocks(state,
             [](const pcb::MonoRaster& r) { return pcb::EncodeQuarterTurnedResult(r, 900); });
}
BENCHMARK(BM_EncodeQuarterTurned)->Unit(benchmark::kMillisecond);

void BM_EncodeToCountingSink(benchmark::State& state) {
  const pcb::MonoRaster raster = BoardLikeRaster();
  for (auto _ : state) {
    CountingSink sink;
    benchmark::DoNotOptimize(pcb::EncodeResultBitmap(raster, 900, sink));
    benchmark::DoNotOptimize(sink.total);
  }
  SetDotRate(state);
}
BENCHMARK(BM_EncodeToCountingSink)->Unit(benchmark::kMillisecond);

}  // namespace
