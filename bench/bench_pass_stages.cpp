// Every stage of a default pass and the whole pass on the large board (7458 x 4338 dots at
// 1200 dpi to 5593 x 3253 at 900 dpi), in the pass's order, each on the raster as the stages
// before it left it; each on one thread (/threads:1) and on all of them (/threads:0).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "artwork_fixture.h"
#include "base/parallel.h"
#include "filters/black_widening.h"
#include "filters/edge_smoothing.h"
#include "filters/mirror_turn.h"
#include "filters/resample.h"
#include "filters/short_black_runs.h"
#include "filters/spike_separation.h"
#include "filters/white_border.h"
#include "filters/white_widening.h"
#include "picture_io/result_bitmap.h"

namespace {

using pcb::MonoRaster;
using pcb::SourceBitmap;

struct Stage {
  const char* name;
  std::function<void(MonoRaster&)> run;
};

// The default settings: spikes on, limits 1 and 9, one horizontal widening call (24, 13),
// one smoothing pass with corner rules 1 to 3 and KreisZu, no white widening (limit 0), the
// quarter turn of a bitmap pass.
const std::vector<Stage>& DefaultStages() {
  static const std::vector<Stage> stages = {
      {"SeparateSpikes", [](MonoRaster& r) { pcb::SeparateSpikes(r); }},
      {"DeleteShortBlackRunsVertical_1",
       [](MonoRaster& r) { pcb::DeleteShortBlackRunsVertical(r, 1); }},
      {"DeleteShortBlackRunsHorizontal_1",
       [](MonoRaster& r) { pcb::DeleteShortBlackRunsHorizontal(r, 1); }},
      {"WidenBlackHorizontal_24_13",
       [](MonoRaster& r) {
         pcb::WidenBlackHorizontal(r, {24, 13, false, pcb::WideningSide::Alternating});
       }},
      {"DeleteShortBlackRunsVertical_9",
       [](MonoRaster& r) { pcb::DeleteShortBlackRunsVertical(r, 9); }},
      {"DeleteShortBlackRunsHorizontal_9",
       [](MonoRaster& r) { pcb::DeleteShortBlackRunsHorizontal(r, 9); }},
      {"SmoothEdges_1", [](MonoRaster& r) { pcb::SmoothEdges(r, 1, pcb::SmoothingOptions{}); }},
      {"WidenWhite_0",
       [](MonoRaster& r) {
         pcb::WidenWhiteHorizontal(r, 0, 24);
         pcb::WidenWhiteVertical(r, 0, 24);
       }},
      {"QuarterTurn", [](MonoRaster& r) { r = pcb::QuarterTurn(r); }},
  };
  return stages;
}

// The source as the pass holds it before trimming: the file's bytes, image size filled in.
const SourceBitmap& LargeSource() {
  static const SourceBitmap source = [] {
    SourceBitmap s = pcb::bench::LargeBoardSource().value_or(SourceBitmap{});
    if (s.hasHeader()) pcb::FillInImageSize(s);
    return s;
  }();
  return source;
}

// The trimmed source, and the raster resampled from it.
const SourceBitmap& TrimmedSource() {
  static const SourceBitmap source = [] {
    SourceBitmap s = LargeSource();
    pcb::TrimWhiteBorder(s, false);
    return s;
  }();
  return source;
}

MonoRaster Resampled(const SourceBitmap& source) {
  MonoRaster r(pcb::bench::kLargeWidth, pcb::bench::kLargeHeight);
  pcb::ResampleToRaster(source, r, pcb::ResampleSettings{});
  return r;
}

// The raster each stage starts from.
const std::vector<MonoRaster>& StageInputs() {
  static const std::vector<MonoRaster> inputs = [] {
    std::vector<MonoRaster> v{Resampled(TrimmedSource())};
    for (const Stage& s : DefaultStages()) {
      MonoRaster next = v.back();
      s.run(next);
      v.push_back(std::move(next));
    }
    return v;
  }();
  return inputs;
}

bool Available(benchmark::State& state) {
  if (pcb::bench::ArtworkAvailable()) return true;
  state.SkipWithError("board artwork not found");
  return false;
}

// Runs `work` on one thread when the benchmark's argument is 1, else on all threads.
void OnThreads(const benchmark::State& state, const std::function<void()>& work) {
  if (state.range(0) == 1) {
    pcb::RunOnOneThread(work);
  } else {
    work();
  }
}

void SetDotCounter(benchmark::State& state) {
  state.counters["ns_per_dot"] = benchmark::Counter(
      static_cast<double>(pcb::bench::kLargeWidth) * pcb::bench::kLargeHeight,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LargeStage(benchmark::State& state, std::size_t index) {
  if (!Available(state)) return;
  const MonoRaster& input = StageInputs()[index];
  MonoRaster work;
  for (auto _ : state) {
    state.PauseTiming();
    work = input;
    state.ResumeTiming();
    OnThreads(state, [&] { DefaultStages()[index].run(work); });
    benchmark::ClobberMemory();
  }
  SetDotCounter(state);
}

void BM_LargeTrim(benchmark::State& state) {
  if (!Available(state)) return;
  SourceBitmap work = LargeSource();
  for (auto _ : state) {
    state.PauseTiming();
    work = LargeSource();
    state.ResumeTiming();
    OnThreads(state, [&] { pcb::TrimWhiteBorder(work, false); });
    benchmark::ClobberMemory();
  }
  SetDotCounter(state);
}

void BM_LargeResample(benchmark::State& state) {
  if (!Available(state)) return;
  MonoRaster raster(pcb::bench::kLargeWidth, pcb::bench::kLargeHeight);
  for (auto _ : state) {
    OnThreads(state,
              [&] { pcb::ResampleToRaster(TrimmedSource(), raster, pcb::ResampleSettings{}); });
    benchmark::ClobberMemory();
  }
  SetDotCounter(state);
}

void BM_LargeEncode(benchmark::State& state) {
  if (!Available(state)) return;
  const MonoRaster& input = StageInputs().back();
  for (auto _ : state) {
    OnThreads(state, [&] {
      pcb::ByteBlock bytes = pcb::EncodeResultBitmapToMemory(input, 900);
      benchmark::DoNotOptimize(bytes.data());
    });
  }
  SetDotCounter(state);
}

// From the loaded file's bytes to the result block: the copy the pass takes of the file,
// trimming, the raster, resampling, every stage, the turn and the encoding.
void BM_LargeWholePass(benchmark::State& state) {
  if (!Available(state)) return;
  for (auto _ : state) {
    OnThreads(state, [&] {
      SourceBitmap source = LargeSource();
      pcb::TrimWhiteBorder(source, false);
      MonoRaster raster = Resampled(source);
      for (const Stage& s : DefaultStages()) s.run(raster);
      pcb::ByteBlock bytes = pcb::EncodeResultBitmapToMemory(raster, 900);
      benchmark::DoNotOptimize(bytes.data());
    });
  }
  SetDotCounter(state);
}

void ThreadArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
}

const int kRegistered = [] {
  ThreadArgs(benchmark::RegisterBenchmark("BM_LargeTrim", BM_LargeTrim));
  ThreadArgs(benchmark::RegisterBenchmark("BM_LargeResample", BM_LargeResample));
  for (std::size_t i = 0; i < DefaultStages().size(); ++i) {
    ThreadArgs(benchmark::RegisterBenchmark(
        (std::string("BM_LargeStage/") + std::to_string(i) + "_" + DefaultStages()[i].name)
            .c_str(),
        BM_LargeStage, i));
  }
  ThreadArgs(benchmark::RegisterBenchmark("BM_LargeEncode", BM_LargeEncode));
  ThreadArgs(benchmark::RegisterBenchmark("BM_LargeWholePass", BM_LargeWholePass));
  return 0;
}();

}  // namespace
