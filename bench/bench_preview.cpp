// A preview update: one default pass of a 1200 dpi board of 7500 x 4300 dots converted to
// 900 dpi (5625 x 3225 dots), then the picture drawn for a 1200 x 800 view from the packed
// bits, with and without the changes overlay's second run; and the marks of the places below
// 0.2 mm that follow the picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "artwork_fixture.h"
#include "drawing/view_drawing.h"
#include "job/preview_check.h"
#include "job/preview_job.h"

namespace {

constexpr uint32_t kBoardWidth = 7500;
constexpr uint32_t kBoardHeight = 4300;

void Put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The real board repeated to the size, as a 1-bit BMP file (bit 0 black, as the board's own).
std::string LargeBoardFile() {
  static const std::string path = [] {
    const std::string file =
        (std::filesystem::temp_directory_path() / "pcbprint_bench_preview_board.bmp").string();
    const uint32_t rowBytes = (kBoardWidth + 31) / 32 * 4;
    std::vector<uint8_t> b(62 + std::size_t{rowBytes} * kBoardHeight, 0xFF);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 6, 0);
    Put32(b, 10, 62);
    Put32(b, 14, 40);
    Put32(b, 18, kBoardWidth);
    Put32(b, 22, kBoardHeight);
    Put32(b, 26, 1 | 1 << 16);
    Put32(b, 30, 0);
    Put32(b, 34, rowBytes * kBoardHeight);
    Put32(b, 38, 47244);
    Put32(b, 42, 47244);
    Put32(b, 46, 2);
    Put32(b, 50, 0);
    Put32(b, 54, 0);
    Put32(b, 58, 0x00FFFFFF);
    if (pcb::bench::ArtworkAvailable()) {
      const pcb::SourceBitmap& s = *pcb::bench::ArtworkSource();
      const auto sw = static_cast<uint32_t>(s.width());
      const auto sh = static_cast<uint32_t>(s.height());
      const uint32_t sRow = s.sourceRowBytes();
      const std::span<const uint8_t> sb = s.bytes();
      for (uint32_t y = 0; y < kBoardHeight; ++y) {
        // Stored rows are bottom-up in both files; repeating from the bottom keeps that.
        const uint8_t* from = sb.data() + s.pixelOffset() + std::size_t{y % sh} * sRow;
        uint8_t* to = b.data() + 62 + std::size_t{y} * rowBytes;
        std::fill(to, to + rowBytes, 0);
        for (uint32_t x = 0; x < kBoardWidth; ++x) {
          const uint32_t sx = x % sw;
          if (from[sx >> 3] & (0x80u >> (sx & 7))) to[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
        }
      }
    }
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
    return file;
  }();
  return path;
}

pcb::PreviewRequest Request(bool withChanges) {
  pcb::PreviewRequest request;
  pcb::PutStartValues(request.settings);
  request.settings.setText(pcb::Control::Breite, "6.25");
  request.settings.setText(pcb::Control::Hoehe, "3.583333");
  request.settings.setText(pcb::Control::LoopAnzahlE, "1");
  request.settings.setChecked(pcb::Control::WeissLoeschen, false);
  request.sourcePath = LargeBoardFile();
  request.withChanges = withChanges;
  return request;
}

void DrawFitted(const pcb::PreviewResult& r, std::vector<uint32_t>& pixels) {
  pcb::ViewWindow view;
  view.width = 1200;
  view.height = 800;
  view.dotsPerPixel = std::max(r.result.width() / 1200.0, r.result.height() / 800.0);
  pixels.resize(std::size_t{view.width} * view.height);
  pcb::DrawView(r.result, r.reference ? &*r.reference : nullptr, view, pixels);
}

void BM_PreviewUpdate(benchmark::State& state) {
  const bool withChanges = state.range(0) != 0;
  const pcb::PreviewRequest request = Request(withChanges);
  std::vector<uint32_t> pixels;
  for (auto _ : state) {
    const pcb::PreviewResult r = pcb::RunPreview(request, nullptr);
    if (r.outcome != pcb::PreviewOutcome::Shown) {
      state.SkipWithError(r.message.c_str());
      return;
    }
    DrawFitted(r, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetLabel(withChanges ? "with changes overlay" : "result only");
}
BENCHMARK(BM_PreviewUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The drawing alone, fitted and at 1:1, on the finished result with its reference.
void BM_DrawView(benchmark::State& state) {
  static const pcb::PreviewResult r = pcb::RunPreview(Request(true), nullptr);
  pcb::ViewWindow view;
  view.width = 1200;
  view.height = 800;
  view.dotsPerPixel = state.range(0) != 0
                          ? std::max(r.result.width() / 1200.0, r.result.height() / 800.0)
                          : 1.0;
  std::vector<uint32_t> pixels(std::size_t{view.width} * view.height);
  for (auto _ : state) {
    pcb::DrawView(r.result, r.reference ? &*r.reference : nullptr, view, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetLabel(state.range(0) != 0 ? "fitted" : "1:1");
}
BENCHMARK(BM_DrawView)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// What arrives after the picture: the places below 0.2 mm of the same result.
void BM_PreviewMarks(benchmark::State& state) {
  static const pcb::PreviewResult r = pcb::RunPreview(Request(false), nullptr);
  if (r.outcome != pcb::PreviewOutcome::Shown) {
    state.SkipWithError(r.message.c_str());
    return;
  }
  std::size_t places = 0;
  for (auto _ : state) {
    const auto marks = pcb::FindNarrowMarks(r.result, r.dotsPerInch, pcb::CheckLimits{});
    places = marks ? marks->size() : 0;
    benchmark::DoNotOptimize(places);
  }
  state.counters["places"] = static_cast<double>(places);
}
BENCHMARK(BM_PreviewMarks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
