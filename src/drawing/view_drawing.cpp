/*
 * Scales a packed raster to screen pixels by counting bits under each pixel. DrawView first turns
 * both axes into spans of dots, one per pixel, then ParallelFor hands out rows of pixels; for
 * each, the chosen counter adds up black and changed dots per column, and PixelOf turns the counts
 * into a colour. The spans are shared read-only between threads, while the counts belong to one
 * piece of work.
 */
#include "drawing/view_drawing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "base/cpu_features.h"
#include "base/parallel.h"
#include "filters/changes.h"
#include "raster/bit_words.h"

namespace pcb {
namespace {

struct Span {
  uint32_t begin = 0;
  uint32_t end = 0;  // begin == end: outside the raster
};

// The dots one screen pixel covers along one axis, clipped to the raster.
std::vector<Span> PixelSpans(double origin, double dotsPerPixel, uint32_t pixels, uint32_t dots) {
  std::vector<Span> spans(pixels);
  for (uint32_t p = 0; p < pixels; ++p) {
    const double from = std::floor(origin + p * dotsPerPixel);
    // The same expression gives the next pixel's start, so neighbours meet without gap or overlap:
    // 2.5 dots per pixel from 0 gives [0, 2), [2, 5), [5, 7).
    double to = std::floor(origin + (p + 1) * dotsPerPixel);
    // Zoomed in, several pixels fall within one dot and each must still cover it: at 0.25 dots per
    // pixel, pixels 0 to 3 all get [0, 1).
    if (to <= from) to = from + 1;
    // Clamped while still double, because converting a negative or too large value to uint32_t is
    // undefined.
    const double lo = std::max(from, 0.0);
    const double hi = std::min(to, static_cast<double>(dots));
    if (lo < hi) spans[p] = {static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)};
  }
  return spans;
}

struct Counts {
  uint32_t black = 0;
  uint32_t removed = 0;
  uint32_t added = 0;
};

// Words are loaded at the byte of the first dot; the raster's spare bytes keep the loads of
// the last row inside its buffer. Changed dots are counted only in words where the two
// rasters differ, which in most words they do not.
[[gnu::always_inline]] inline void CountRow(const uint8_t* result, const uint8_t* reference,
                                            Span xs, Counts& c) {
  for (uint32_t x = xs.begin; x < xs.end;) {
    // Up to 7 leading bits are shifted out of the 64 loaded, leaving at least 57 usable. Steps of
    // 56, whole bytes, also keep the shift the same from word to word.
    const uint32_t n = std::min(xs.end - x, 56u);
    // The loop condition makes n at least 1, so the shift stays below 64, where it would be
    // undefined.
    const uint64_t mask = ~uint64_t{0} << (64 - n);
    const uint32_t byte = x >> 3;
    const uint32_t shift = x & 7u;
    const uint64_t r = (LoadWordBE(result + byte) << shift) & mask;
    c.black += static_cast<uint32_t>(std::popcount(r));
    if (reference != nullptr) {
      const uint64_t f = (LoadWordBE(reference + byte) << shift) & mask;
      const uint64_t changed = f ^ r;
      if (changed != 0) {
        // Black in the reference but white in the result counts as removed; the reverse, below, as
        // added.
        c.removed += static_cast<uint32_t>(std::popcount(changed & f));
        c.added += static_cast<uint32_t>(std::popcount(changed & r));
      }
    }
    x += n;
  }
}

// The counts of one row of pixels, over every dot row its span covers. The two kernels
// below differ only in the instructions the compiler may count bits with.
[[gnu::always_inline]] inline void CountPixelRowBody(const MonoRaster& result,
                                                     const MonoRaster* reference, Span ys,
                                                     std::span<const Span> columns,
                                                     std::span<Counts> line) {
  // Adds to whatever `line` already holds, so the caller must clear it before each row of pixels.
  for (uint32_t y = ys.begin; y < ys.end; ++y) {
    const uint8_t* r = result.row(y);
    const uint8_t* f = reference != nullptr ? reference->row(y) : nullptr;
    for (std::size_t px = 0; px < columns.size(); ++px) CountRow(r, f, columns[px], line[px]);
  }
}

using PixelRowCounter = void (*)(const MonoRaster&, const MonoRaster*, Span, std::span<const Span>,
                                 std::span<Counts>);

void CountPixelRowPortable(const MonoRaster& result, const MonoRaster* reference, Span ys,
                           std::span<const Span> columns, std::span<Counts> line) {
  CountPixelRowBody(result, reference, ys, columns, line);
}

#if defined(__x86_64__)
// May only be called on a processor with the popcnt instruction, which ChosenCounter checks first.
__attribute__((target("popcnt"))) void CountPixelRowPopcnt(const MonoRaster& result,
                                                           const MonoRaster* reference, Span ys,
                                                           std::span<const Span> columns,
                                                           std::span<Counts> line) {
  CountPixelRowBody(result, reference, ys, columns, line);
}
#endif

PixelRowCounter ChosenCounter() {
#if defined(__x86_64__)
  if (CpuHasPopcnt()) return CountPixelRowPopcnt;
#endif
  return CountPixelRowPortable;
}

uint32_t Argb(Rgb c) {
  return 0xFF000000u | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | uint32_t{c.blue};
}

uint32_t PixelOf(const Counts& c, uint64_t dots) {
  // One changed dot is enough to replace the grey, however many dots the pixel covers; a tie shows
  // as removed.
  if (c.removed != 0 || c.added != 0) {
    return Argb(kChangeColours[static_cast<std::size_t>(
        c.removed >= c.added ? DotChange::Removed : DotChange::Added)]);
  }
  // Rounds to nearest, and needs dots above 0: 1 black dot of 4 gives (255 + 2) / 4 = 64, so grey
  // 191. The product is 64-bit because 255 times a large count can pass 32 bits.
  const auto grey = static_cast<uint32_t>(255 - (255 * uint64_t{c.black} + dots / 2) / dots);
  return 0xFF000000u | grey << 16 | grey << 8 | grey;
}

}  // namespace

void DrawView(const MonoRaster& result, const MonoRaster* reference, const ViewWindow& view,
              std::span<uint32_t> pixels) {
  if (view.width == 0 || view.height == 0 || !(view.dotsPerPixel > 0)) return;
  // CountRow reads both rasters at the same offsets, so a reference of another size is ignored
  // instead of compared.
  if (reference != nullptr &&
      (reference->width() != result.width() || reference->height() != result.height())) {
    reference = nullptr;
  }
  const std::vector<Span> columns =
      PixelSpans(view.originX, view.dotsPerPixel, view.width, result.width());
  const std::vector<Span> rows =
      PixelSpans(view.originY, view.dotsPerPixel, view.height, result.height());
  const PixelRowCounter count = ChosenCounter();
  ParallelFor(view.height, 16, [&](std::size_t begin, std::size_t end) {
    // Allocated once per piece of work and reused for its rows, so threads do not share counters.
    std::vector<Counts> line(view.width);
    for (std::size_t py = begin; py < end; ++py) {
      uint32_t* out = pixels.data() + py * view.width;
      const Span ys = rows[py];
      if (ys.begin == ys.end) {
        std::fill(out, out + view.width, kViewBackground);
        continue;
      }
      std::fill(line.begin(), line.end(), Counts{});
      count(result, reference, ys, columns, line);
      for (uint32_t px = 0; px < view.width; ++px) {
        const Span xs = columns[px];
        // Columns outside the raster must be caught here, as their dot count of 0 would make
        // PixelOf divide by zero.
        out[px] = xs.begin == xs.end
                      ? kViewBackground
                      : PixelOf(line[px], uint64_t{xs.end - xs.begin} * (ys.end - ys.begin));
      }
    }
  });
}

}  // namespace pcb
