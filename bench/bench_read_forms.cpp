// Reading the real board through the source door in other forms than its stored 1-bit BMP:
// an RGB PNG, a raw PBM and a 24-bit BMP decoded with a threshold, against the stored path.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "artwork_fixture.h"
#include "picture_io/png_writer.h"
#include "picture_io/source_reader.h"

namespace {

// Appends every chunk to one vector and reports the full length as taken, so the PNG writer sees
// no short write.
class VectorSink final : public pcb::ByteSink {
 public:
  std::vector<uint8_t> bytes;
  std::size_t write(std::span<const uint8_t> b) override {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return b.size();
  }
};

// A clear bit is black here, and the leftmost pixel is the top bit of its byte: x = 10 tests mask
// 0x20 in byte 1.
bool Black(const pcb::SourceBitmap& s, uint32_t x, uint32_t y) {
  return (s.pixelRow(y)[x / 8] & (0x80u >> (x % 8))) == 0;
}

enum class Form { StoredBmp, Png, Pbm, Bmp24Threshold };

// The board in the form, made once per form.
std::vector<uint8_t> BoardIn(Form form) {
  // Dereferenced unchecked, so the caller must have tested ArtworkAvailable() first.
  const pcb::SourceBitmap& s = *pcb::bench::ArtworkSource();
  const auto w = static_cast<uint32_t>(s.width());
  const auto h = static_cast<uint32_t>(s.height());
  if (form == Form::StoredBmp) return {s.bytes().begin(), s.bytes().end()};
  if (form == Form::Png) {
    VectorSink sink;
    pcb::WriteRgbPng(sink, w, h, 47244, [&](uint32_t y, std::span<uint8_t> rgb) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t v = Black(s, x, y) ? 0 : 255;
        rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = v;
      }
    });
    return sink.bytes;
  }
  if (form == Form::Pbm) {
    const std::string head = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    for (uint32_t y = 0; y < h; ++y) {
      // Raw PBM stores black as 1, the reverse of the source bits, hence the inversion. Its rows
      // end on a whole byte, without the padding to four bytes that BMP rows have.
      for (uint32_t k = 0; k < (w + 7) / 8; ++k) out.push_back(static_cast<uint8_t>(~s.pixelRow(y)[k]));
    }
    return out;
  }
  // BMP rows are padded to a multiple of four bytes: w = 5 needs 15 and gets 16.
  const uint32_t rowBytes = (3 * w + 3) / 4 * 4;
  std::vector<uint8_t> out(54 + std::size_t{rowBytes} * h, 0);
  auto put = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put(10, 54);
  put(14, 40);
  put(18, w);
  put(22, h);
  // Low bytes of two 16-bit fields, one plane and 24 bits per pixel; their high bytes stay zero
  // from the fill.
  out[26] = 1;
  out[28] = 24;
  put(34, rowBytes * h);
  for (uint32_t y = 0; y < h; ++y) {
    // A positive height means bottom-up storage, so picture row 0 goes into the last stored row.
    uint8_t* row = out.data() + 54 + std::size_t{h - 1 - y} * rowBytes;
    for (uint32_t x = 0; x < w; ++x) {
      if (!Black(s, x, y)) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 255;
    }
  }
  return out;
}

void BM_ReadBoard(benchmark::State& state, Form form) {
  if (!pcb::bench::ArtworkAvailable()) {
    state.SkipWithError("board artwork not found");
    return;
  }
  const std::vector<uint8_t> file = BoardIn(form);
  pcb::BlackRule rule;
  // The 24-bit form holds only 0 and 255, so 128 lies between its two levels.
  if (form == Form::Bmp24Threshold) rule.threshold = 128;
  for (auto _ : state) {
    // The block is built from the file anew in each iteration, so that copy is part of the
    // measured time for every form.
    pcb::PictureRead read = pcb::ReadSourcePicture(pcb::ByteBlock(file.begin(), file.end()), rule);
    if (read.status != pcb::PictureStatus::Ok) state.SkipWithError("not read");
    benchmark::DoNotOptimize(read.source.bytes().data());
  }
  const pcb::SourceBitmap& s = *pcb::bench::ArtworkSource();
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(s.width()) * s.height(),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_ReadBoard, stored_bmp, Form::StoredBmp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBoard, rgb_png, Form::Png)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBoard, raw_pbm, Form::Pbm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBoard, bmp24_threshold, Form::Bmp24Threshold)
    ->Unit(benchmark::kMillisecond);

}  // namespace
