// The plot readers on the dense board (312 × 107 mm on an A3 page) at 1200 dpi: the page drawn
// whole and trimmed, as the pass draws it, for PDF and SVG; and the artwork drawn anew at
// another size.
#include <benchmark/benchmark.h>

#include "plot/pdf_plot.h"
#include "plot/plot_picture.h"
#include "plot/svg_plot.h"
#include "plot_board.h"

namespace {

const pcb::PlotOpen& Board(bool svg) {
  static const pcb::PlotOpen pdf = [] {
    const std::vector<uint8_t> bytes = pcb::bench::WriteDenseBoard(false);
    return pcb::OpenPdfPlot(bytes, "board.pdf", {});
  }();
  static const pcb::PlotOpen svgPlot = [] {
    const std::vector<uint8_t> bytes = pcb::bench::WriteDenseBoard(true);
    return pcb::OpenSvgPlot(bytes, "board.svg", {});
  }();
  return svg ? svgPlot : pdf;
}

void BM_PlotTrimmedAt1200Dpi(benchmark::State& state) {
  const pcb::PlotOpen& plot = Board(state.range(0) != 0);
  if (!plot.page) {
    state.SkipWithError(plot.error.c_str());
    return;
  }
  for (auto _ : state) {
    pcb::PictureStatus status;
    std::optional<pcb::TrimmedPlot> trimmed = pcb::TrimmedPlot::Make(plot.page, 1200, 1200, status);
    pcb::MonoRaster r = trimmed->draw(trimmed->drawnWidth(), trimmed->drawnHeight());
    benchmark::DoNotOptimize(r.data());
  }
}
BENCHMARK(BM_PlotTrimmedAt1200Dpi)->Arg(0)->Arg(1)->ArgNames({"svg"})->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PlotArtworkAtAnotherSize(benchmark::State& state) {
  const pcb::PlotOpen& plot = Board(false);
  if (!plot.page) {
    state.SkipWithError(plot.error.c_str());
    return;
  }
  pcb::PictureStatus status;
  const std::optional<pcb::TrimmedPlot> trimmed =
      pcb::TrimmedPlot::Make(plot.page, 1200, 1200, status);
  for (auto _ : state) {
    pcb::MonoRaster r = trimmed->draw(trimmed->drawnWidth() + 11, trimmed->drawnHeight() + 3);
    benchmark::DoNotOptimize(r.data());
  }
}
BENCHMARK(BM_PlotArtworkAtAnotherSize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
