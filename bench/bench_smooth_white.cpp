// Edge smoothing and white gap widening on the real board at 900 dpi and on a drawn board of
// the same size: ns per dot, to be read next to BM_BaselineSweep.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "artwork_fixture.h"
#include "filters/edge_smoothing.h"
#include "filters/white_widening.h"
#include "raster/mono_raster.h"

namespace {

using pcb::MonoRaster;

constexpr uint32_t kWidth = 4100;
constexpr uint32_t kHeight = 3838;

// Copper artwork at 900 dpi, drawn from a fixed seed: fills with clearances, straight and
// 45-degree tracks 10 to 30 dots wide, round pads with drill holes, rows of square pads, and
// single-dot specks and pinholes.
class Board {
 public:
  Board() : raster_(kWidth, kHeight) {
    std::mt19937 rng(900);
    const auto uniform = [&rng](int lo, int hi) {
      return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    for (int i = 0; i < 4; ++i) {
      const int x = uniform(0, kWidth - 800), y = uniform(0, kHeight - 600);
      Box(x, y, x + uniform(300, 800), y + uniform(200, 600), true);
      for (int k = 0; k < 12; ++k) Disc(x + uniform(0, 700), y + uniform(0, 500), 45, false);
    }
    for (int i = 0; i < 220; ++i) {
      const int x = uniform(0, kWidth), y = uniform(0, kHeight);
      const int length = uniform(150, 1500), width = uniform(10, 30);
      if (i % 2 == 0) {
        Box(x, y, x + length, y + width, true);
      } else {
        Box(x, y, x + width, y + length, true);
      }
    }
    for (int i = 0; i < 90; ++i) {
      Diagonal(uniform(0, kWidth), uniform(0, kHeight), uniform(150, 900), uniform(10, 30),
               i % 2 == 0 ? 1 : -1);
    }
    for (int i = 0; i < 350; ++i) {
      const int x = uniform(0, kWidth), y = uniform(0, kHeight);
      Disc(x, y, uniform(18, 50), true);
      Disc(x, y, uniform(5, 14), false);
    }
    for (int i = 0; i < 30; ++i) {
      const int x = uniform(0, kWidth - 1000), y = uniform(0, kHeight - 100);
      for (int k = 0; k < 14; ++k) Box(x + 60 * k, y, x + 60 * k + 36, y + 70, true);
    }
    for (int i = 0; i < 3000; ++i) Dot(uniform(0, kWidth - 1), uniform(0, kHeight - 1), true);
    for (int i = 0; i < 3000; ++i) Dot(uniform(0, kWidth - 1), uniform(0, kHeight - 1), false);
  }

  const MonoRaster& raster() const { return raster_; }

 private:
  void Dot(int x, int y, bool black) {
    if (x < 0 || y < 0 || x >= int(kWidth) || y >= int(kHeight)) return;
    if (black) {
      pcb::SetPixel(raster_.row(y), x);
    } else {
      pcb::ClearPixel(raster_.row(y), x);
    }
  }
  void Box(int x0, int y0, int x1, int y1, bool black) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Dot(x, y, black);
  }
  void Disc(int cx, int cy, int radius, bool black) {
    for (int y = -radius; y <= radius; ++y)
      for (int x = -radius; x <= radius; ++x)
        if (x * x + y * y <= radius * radius) Dot(cx + x, cy + y, black);
  }
  void Diagonal(int x, int y, int length, int width, int slope) {
    const int span = width * 141 / 100;  // horizontal extent of a 45-degree track
    for (int t = 0; t < length; ++t)
      for (int k = 0; k < span; ++k) Dot(x + t + k, y + slope * t, true);
  }

  MonoRaster raster_;
};

const MonoRaster& DrawnBoard() {
  static const Board board;
  return board.raster();
}

// Each run starts from the unfiltered board; the copy is kept out of the timing.
template <class Stage>
void RunOn(benchmark::State& state, const MonoRaster& board, Stage stage) {
  MonoRaster raster = board;
  for (auto _ : state) {
    state.PauseTiming();
    raster = board;
    state.ResumeTiming();
    stage(raster);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_dot"] = benchmark::Counter(
      static_cast<double>(board.width()) * board.height(),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The real board, or the drawn one.
template <class Stage>
void RunOnBoard(benchmark::State& state, bool real, Stage stage) {
  if (real && !pcb::bench::ArtworkAvailable()) {
    state.SkipWithError("board artwork not found");
    return;
  }
  RunOn(state, real ? pcb::bench::ArtworkRaster() : DrawnBoard(), stage);
}

void BM_SmoothEdges(benchmark::State& state, bool real) {
  const auto passes = static_cast<uint32_t>(state.range(0));
  RunOnBoard(state, real, [passes](MonoRaster& r) { pcb::SmoothEdges(r, passes, {}); });
}
BENCHMARK_CAPTURE(BM_SmoothEdges, board, true)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmoothEdges, drawn, false)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A negative count runs until the raster settles; with openings it may instead be found in a
// cycle.
void BM_SmoothEdgesUntilSettled(benchmark::State& state, bool real) {
  pcb::SmoothingOptions options;
  options.closeEnclosed = state.range(0) != 0;
  RunOnBoard(state, real, [options](MonoRaster& r) { pcb::SmoothEdges(r, 0xFFFFFFFFu, options); });
}
BENCHMARK_CAPTURE(BM_SmoothEdgesUntilSettled, board, true)
    ->ArgName("close")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmoothEdgesUntilSettled, drawn, false)
    ->ArgName("close")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

// B = 24 (the default MinimumPixelE); M = 0 is the default, 0xFFFFFFFF a negative setting.
void BM_WidenWhiteHorizontal(benchmark::State& state, bool real) {
  const auto minWhite = static_cast<uint32_t>(state.range(0));
  RunOnBoard(state, real,
             [minWhite](MonoRaster& r) { pcb::WidenWhiteHorizontal(r, minWhite, 24); });
}
void BM_WidenWhiteVertical(benchmark::State& state, bool real) {
  const auto minWhite = static_cast<uint32_t>(state.range(0));
  RunOnBoard(state, real, [minWhite](MonoRaster& r) { pcb::WidenWhiteVertical(r, minWhite, 24); });
}
// Both directions, as the conversion pass calls them.
void BM_WidenWhite(benchmark::State& state, bool real) {
  const auto minWhite = static_cast<uint32_t>(state.range(0));
  RunOnBoard(state, real, [minWhite](MonoRaster& r) {
    pcb::WidenWhiteHorizontal(r, minWhite, 24);
    pcb::WidenWhiteVertical(r, minWhite, 24);
  });
}
BENCHMARK_CAPTURE(BM_WidenWhiteHorizontal, board, true)
    ->ArgName("M")
    ->Arg(0)
    ->Arg(5)
    ->Arg(0xFFFFFFFF)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WidenWhiteVertical, board, true)
    ->ArgName("M")
    ->Arg(0)
    ->Arg(5)
    ->Arg(0xFFFFFFFF)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WidenWhite, board, true)
    ->ArgName("M")
    ->Arg(5)
    ->Arg(0xFFFFFFFF)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WidenWhite, drawn, false)
    ->ArgName("M")
    ->Arg(5)
    ->Arg(0xFFFFFFFF)
    ->Unit(benchmark::kMillisecond);

}  // namespace
