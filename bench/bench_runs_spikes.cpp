// Spike separation and both steps of the short black run removal on the real board at 900 dpi
// (4100 x 3838 dots) and on a drawn board of that size with more noise and fine detail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "artwork_fixture.h"
#include "filters/short_black_runs.h"
#include "filters/spike_separation.h"
#include "raster/mono_raster.h"

namespace {

using pcb::MonoRaster;

// Tracks (straight and 45 degrees, 10 to 30 dots wide), round pads with holes, copper fills
// with clearances, and single-dot noise of both colours.
MonoRaster SyntheticBoard() {
  constexpr uint32_t kWidth = 4100, kHeight = 3838;
  MonoRaster raster(kWidth, kHeight);
  std::mt19937 rng(1234);
  auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  auto paint = [&](int x, int y, bool black) {
    if (x < 0 || y < 0 || x >= static_cast<int>(kWidth) || y >= static_cast<int>(kHeight)) return;
    uint8_t* row = raster.row(static_cast<uint32_t>(y));
    if (black) {
      pcb::SetPixel(row, static_cast<uint32_t>(x));
    } else {
      pcb::ClearPixel(row, static_cast<uint32_t>(x));
    }
  };
  auto disc = [&](int cx, int cy, int radius, bool black) {
    for (int y = cy - radius; y <= cy + radius; ++y) {
      for (int x = cx - radius; x <= cx + radius; ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) paint(x, y, black);
      }
    }
  };
  // Copper fills, each with a few clearance holes.
  for (int n = 0; n < 6; ++n) {
    const int x0 = uniform(0, kWidth - 900), y0 = uniform(0, kHeight - 900);
    const int w = uniform(300, 900), h = uniform(300, 900);
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) paint(x, y, true);
    }
    for (int k = 0; k < 10; ++k)
      disc(uniform(x0, x0 + w), uniform(y0, y0 + h), uniform(20, 50), false);
  }
  // Tracks: thick strokes from a start point in one of eight directions.
  for (int n = 0; n < 400; ++n) {
    int x = uniform(0, kWidth - 1), y = uniform(0, kHeight - 1);
    const int half = uniform(5, 15);
    const int dir = uniform(0, 7);
    const int dx = dir == 0 || dir == 1 || dir == 7 ? 1 : dir >= 3 && dir <= 5 ? -1 : 0;
    const int dy = dir >= 1 && dir <= 3 ? 1 : dir >= 5 ? -1 : 0;
    const int length = uniform(100, 900);
    for (int s = 0; s < length; ++s, x += dx, y += dy) {
      if (dx != 0 && dy != 0) {
        // A 45-degree stroke: a square brush leaves the width close to the wanted one.
        for (int j = -half * 7 / 10; j <= half * 7 / 10; ++j) {
          for (int i = -half * 7 / 10; i <= half * 7 / 10; ++i) paint(x + i, y + j, true);
        }
      } else if (dx != 0) {
        for (int j = -half; j <= half; ++j) paint(x, y + j, true);
      } else {
        for (int i = -half; i <= half; ++i) paint(x + i, y, true);
      }
    }
  }
  // Pads with drill holes.
  for (int n = 0; n < 500; ++n) {
    const int cx = uniform(0, kWidth - 1), cy = uniform(0, kHeight - 1);
    const int radius = uniform(15, 40);
    disc(cx, cy, radius, true);
    disc(cx, cy, radius / 3, false);
  }
  // Noise of single dots, black and white.
  for (int n = 0; n < 20000; ++n) {
    paint(uniform(0, kWidth - 1), uniform(0, kHeight - 1), n % 2 == 0);
  }
  return raster;
}

const MonoRaster& Synthetic() {
  static const MonoRaster raster = SyntheticBoard();
  return raster;
}

// Each iteration starts from the untouched picture; the copy is not timed.
template <class Stage>
void RunStage(benchmark::State& state, const MonoRaster& source, Stage stage) {
  if (&source == &pcb::bench::ArtworkRaster() && !pcb::bench::ArtworkAvailable()) {
    state.SkipWithError("board artwork not found");
    return;
  }
  MonoRaster raster = source;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(source.bytes().begin(), source.bytes().end(), raster.bytes().begin());
    state.ResumeTiming();
    stage(raster);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_dot"] = benchmark::Counter(
      static_cast<double>(raster.width()) * raster.height(),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const MonoRaster& Source(int which) {
  return which == 0 ? pcb::bench::ArtworkRaster() : Synthetic();
}

void BM_SeparateSpikes(benchmark::State& state) {
  RunStage(state, Source(static_cast<int>(state.range(0))),
           [](MonoRaster& r) { pcb::SeparateSpikes(r); });
}

void BM_DeleteShortBlackRunsVertical(benchmark::State& state) {
  const auto limit = static_cast<uint8_t>(state.range(1));
  RunStage(state, Source(static_cast<int>(state.range(0))),
           [limit](MonoRaster& r) { pcb::DeleteShortBlackRunsVertical(r, limit); });
}

void BM_DeleteShortBlackRunsHorizontal(benchmark::State& state) {
  const auto limit = static_cast<uint8_t>(state.range(1));
  RunStage(state, Source(static_cast<int>(state.range(0))),
           [limit](MonoRaster& r) { pcb::DeleteShortBlackRunsHorizontal(r, limit); });
}

// First argument: 0 the real board, 1 the drawn one. Second: the limit (1 and 9 are the
// defaults of the two calls; the row step does nothing at 1).
BENCHMARK(BM_SeparateSpikes)->ArgNames({"board"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteShortBlackRunsVertical)
    ->ArgNames({"board", "limit"})
    ->ArgsProduct({{0, 1}, {1, 9, 255}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteShortBlackRunsHorizontal)
    ->ArgNames({"board", "limit"})
    ->ArgsProduct({{0, 1}, {2, 9, 255}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
