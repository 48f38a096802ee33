// Every stage of a default pass on the real board at 900 dpi, in the pass's order, each on
// the raster as the stages before it left it; ns per dot next to the baseline sweep.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "artwork_fixture.h"
#include "filters/black_widening.h"
#include "filters/edge_smoothing.h"
#include "filters/mirror_turn.h"
#include "filters/short_black_runs.h"
#include "filters/spike_separation.h"
#include "filters/white_widening.h"
#include "raster/result_bitmap.h"

namespace {

using pcb::MonoRaster;

struct Stage {
  const char* name;
  std::function<void(MonoRaster&)> run;
};

// The default settings: spikes on, limits 1 and 9, one horizontal widening call (24, 13),
// one smoothing pass with corner rules 1 to 3 and KreisZu, no white widening (limit 0).
const std::vector<Stage>& DefaultStages() {
  static const std::vector<Stage> stages = {
      {"SeparateSpikes", [](MonoRaster& r) { pcb::SeparateSpikes(r); }},
      {"DeleteShortBlackRunsVertical_1", [](MonoRaster& r) { pcb::DeleteShortBlackRunsVertical(r, 1); }},
      {"DeleteShortBlackRunsHorizontal_1", [](MonoRaster& r) { pcb::DeleteShortBlackRunsHorizontal(r, 1); }},
      {"WidenBlackHorizontal_24_13",
       [](MonoRaster& r) {
         pcb::WidenBlackHorizontal(r, 24, 13, false, false, pcb::WideningSide::Alternating);
       }},
      {"DeleteShortBlackRunsVertical_9", [](MonoRaster& r) { pcb::DeleteShortBlackRunsVertical(r, 9); }},
      {"DeleteShortBlackRunsHorizontal_9", [](MonoRaster& r) { pcb::DeleteShortBlackRunsHorizontal(r, 9); }},
      {"SmoothEdges_1", [](MonoRaster& r) { pcb::SmoothEdges(r, 1, pcb::SmoothingOptions{}); }},
      {"WidenWhite_0", [](MonoRaster& r) {
         pcb::WidenWhiteHorizontal(r, 0, 24);
         pcb::WidenWhiteVertical(r, 0, 24);
       }},
      {"QuarterTurn", [](MonoRaster& r) { r = pcb::QuarterTurn(r); }},
  };
  return stages;
}

// The raster each stage starts from.
const std::vector<MonoRaster>& StageInputs() {
  static const std::vector<MonoRaster> inputs = [] {
    std::vector<MonoRaster> v{pcb::bench::ArtworkRaster()};
    for (const Stage& s : DefaultStages()) {
      MonoRaster next = v.back();
      s.run(next);
      v.push_back(std::move(next));
    }
    return v;
  }();
  return inputs;
}

void SetDotCounter(benchmark::State& state, const MonoRaster& r) {
  state.counters["ns_per_dot"] = benchmark::Counter(
      static_cast<double>(r.width()) * r.height(),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Stage(benchmark::State& state, std::size_t index) {
  if (!pcb::bench::ArtworkAvailable()) {
    state.SkipWithError("board artwork not found");
    return;
  }
  const MonoRaster& input = StageInputs()[index];
  MonoRaster work;
  for (auto _ : state) {
    state.PauseTiming();
    work = input;
    state.ResumeTiming();
    DefaultStages()[index].run(work);
    benchmark::ClobberMemory();
  }
  SetDotCounter(state, input);
}

void BM_EncodeResult(benchmark::State& state) {
  const MonoRaster& input = StageInputs().back();
  for (auto _ : state) {
    std::vector<uint8_t> bytes = pcb::EncodeResultBitmapToMemory(input, 900);
    benchmark::DoNotOptimize(bytes.data());
  }
  SetDotCounter(state, input);
}

void BM_WholeDefaultPassOnRaster(benchmark::State& state) {
  if (!pcb::bench::ArtworkAvailable()) {
    state.SkipWithError("board artwork not found");
    return;
  }
  MonoRaster work;
  for (auto _ : state) {
    state.PauseTiming();
    work = pcb::bench::ArtworkRaster();
    state.ResumeTiming();
    for (const Stage& s : DefaultStages()) s.run(work);
    std::vector<uint8_t> bytes = pcb::EncodeResultBitmapToMemory(work, 900);
    benchmark::DoNotOptimize(bytes.data());
  }
  SetDotCounter(state, pcb::bench::ArtworkRaster());
}

const int kRegistered = [] {
  for (std::size_t i = 0; i < DefaultStages().size(); ++i) {
    benchmark::RegisterBenchmark((std::string("BM_PassStage/") + std::to_string(i) + "_" +
                                  DefaultStages()[i].name).c_str(),
                                 BM_Stage, i)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

BENCHMARK(BM_EncodeResult)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeDefaultPassOnRaster)->Unit(benchmark::kMillisecond);

}  // namespace
