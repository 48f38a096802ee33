// A sheet of A4 at 1200 dpi (the paper less 5 mm each side) with four boards of 80 × 120 mm:
// laid out, composed a board at a time and encoded as the sheet's BMP, into a sink that only
// counts and into a file. The boards are made once beforehand and handed over as copies, as the
// conversion hands its result over; the conversions themselves are not measured here.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/replacing_file.h"
#include "job/sheet_compose.h"
#include "job/sheet_layout.h"
#include "picture_io/result_bitmap.h"

namespace {

constexpr uint32_t kDpi = 1200;

uint32_t Dots(double mm) { return static_cast<uint32_t>(std::floor(mm * kDpi / 25.4)); }

// Tracks and pads as rows of bytes: neither all white nor all black dominates.
pcb::MonoRaster BoardLike(uint32_t width, uint32_t height) {
  pcb::MonoRaster raster(width, height);
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = raster.row(y);
    for (uint32_t i = 0; i < raster.stride(); ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      row[i] = ((y / 40) + (i / 6)) % 3 == 0 ? static_cast<uint8_t>(0xFF ^ (state & 0x11)) : 0;
    }
    row[raster.stride() - 1] &= raster.lastByteMask();
  }
  return raster;
}

class CountingSink : public pcb::ByteSink {
 public:
  std::size_t write(std::span<const uint8_t> bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return bytes.size();
  }
};

struct Sheet {
  std::vector<pcb::SheetBoardShape> shapes;
  std::vector<pcb::MonoRaster> boards;
  pcb::SheetLayout layout;
};

Sheet FourBoards() {
  Sheet s;
  for (int i = 0; i < 4; ++i) {
    s.boards.push_back(BoardLike(Dots(80), Dots(120)));
    s.shapes.push_back({s.boards.back().width(), s.boards.back().height(), 1,
                        {"platine" + std::to_string(i) + ".png",
                         "2027-01-04, 1200 DPI, BrKorrekturT 1.0, HoKorrekturT 1.0"},
                        "platine.png"});
  }
  s.layout = pcb::LayOutSheet(s.shapes, {kDpi, 6, false, true}, {Dots(200), Dots(287)});
  return s;
}

std::optional<pcb::MonoRaster> Compose(const Sheet& s) {
  return pcb::ComposeSheet(s.layout, s.shapes, true, [&](std::size_t entry) {
    return std::optional<pcb::MonoRaster>(s.boards[entry]);
  });
}

void BM_SheetComposeAndEncode(benchmark::State& state) {
  const Sheet s = FourBoards();
  if (s.layout.boards.size() != 4) state.SkipWithError("four boards do not fit");
  for (auto _ : state) {
    const std::optional<pcb::MonoRaster> sheet = Compose(s);
    CountingSink sink;
    pcb::EncodeResultBitmap(*sheet, kDpi, sink);
  }
  state.counters["sheet_dots"] =
      static_cast<double>(s.layout.width) * static_cast<double>(s.layout.height);
}
BENCHMARK(BM_SheetComposeAndEncode)->Unit(benchmark::kMillisecond);

// As the command writes it: into a file that replaces the old one once it is on disk.
void BM_SheetComposeAndWriteFile(benchmark::State& state) {
  const Sheet s = FourBoards();
  const std::string path = "/tmp/pcbprint_bench_sheet_" + std::to_string(::getpid()) + ".bmp";
  for (auto _ : state) {
    const std::optional<pcb::MonoRaster> sheet = Compose(s);
    std::optional<pcb::ReplacingFile> file = pcb::ReplacingFile::open(path);
    if (!file || !pcb::EncodeResultBitmap(*sheet, kDpi, *file) || !file->commit()) {
      state.SkipWithError("the sheet could not be written");
      break;
    }
  }
  ::unlink(path.c_str());
}
BENCHMARK(BM_SheetComposeAndWriteFile)->Unit(benchmark::kMillisecond);

}  // namespace
