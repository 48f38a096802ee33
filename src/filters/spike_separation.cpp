#include "filters/spike_separation.h"

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/parallel.h"
#include "base/row_kernel.h"

namespace pcb {
namespace {

// The window test for one byte of 8 columns. A window is a corner-only contact exactly when
// its dots alternate around it (upper left, lower left, lower right, upper right), which is
// one of the two diagonal patterns; either way the dot of the left column that is black goes.
struct Settled {
  uint8_t above;  // final value of the upper dots
  uint8_t here;   // the lower dots after their own windows
};

inline Settled Windows(uint8_t a, uint8_t c, uint8_t r, uint8_t u, uint8_t changeable) {
  const auto contact = static_cast<uint8_t>((a ^ c) & (c ^ r) & (r ^ u) & changeable);
  return {static_cast<uint8_t>(a & ~contact), static_cast<uint8_t>(c & ~contact)};
}

// Byte i's right neighbours: its dots moved one column left, with the next byte's first dot.
inline uint8_t RightOf(uint8_t b, uint8_t next) { return static_cast<uint8_t>(b << 1 | next >> 7); }

constexpr std::size_t kBlock = 32;

// One row of windows over the `count` bytes of a row. `row` is row y as it came and
// `rowAbove` receives row y − 1's final dots. `right` holds the right neighbours of row y − 1
// as it came (the upper right dots) and becomes row y's; `settled` holds row y − 1 after its
// own windows and becomes row y's. `lastChangeable` marks the left columns of windows in the
// row's last byte.
PCB_ROW_KERNEL void WindowRow(const uint8_t* __restrict row, uint8_t* __restrict rowAbove,
                              uint8_t* __restrict right, uint8_t* __restrict settled,
                              std::size_t count, uint8_t lastChangeable) {
  const std::size_t inner = count - 1;
  std::size_t i = 0;
  for (; i + kBlock <= inner; i += kBlock) {
    for (std::size_t k = i; k < i + kBlock; ++k) {
      const uint8_t r = RightOf(row[k], row[k + 1]);
      const Settled s = Windows(settled[k], row[k], r, right[k], 0xFF);
      rowAbove[k] = s.above;
      settled[k] = s.here;
      right[k] = r;
    }
  }
  for (; i < inner; ++i) {
    const uint8_t r = RightOf(row[i], row[i + 1]);
    const Settled s = Windows(settled[i], row[i], r, right[i], 0xFF);
    rowAbove[i] = s.above;
    settled[i] = s.here;
    right[i] = r;
  }
  // The row's last byte: its spare bits lie after the last column and are never changed, so
  // what they hold does not matter.
  const uint8_t r = RightOf(row[inner], 0);
  const Settled s = Windows(settled[inner], row[inner], r, right[inner], lastChangeable);
  rowAbove[inner] =
      static_cast<uint8_t>((rowAbove[inner] & ~lastChangeable) | (s.above & lastChangeable));
  settled[inner] = s.here;
  right[inner] = r;
}

// Rows per band at the fewest: a band also settles the two rows above it.
constexpr uint32_t kMinBandRows = 32;

// The first row's windows are those below it: it is settled as it came, and the right
// neighbours are its own.
void StartColumns(const uint8_t* row, std::size_t stride, uint8_t* right, uint8_t* settled) {
  for (std::size_t i = 0; i < stride; ++i) {
    right[i] = RightOf(row[i], i + 1 < stride ? row[i + 1] : uint8_t{0});
    settled[i] = row[i];
  }
}

}  // namespace

// Column x reads only columns x and x + 1, and column x + 1 is still untouched when column x
// is taken, so every column's result follows from the picture as it came. Within a column
// the windows go downwards and a dot turned white at row y is the upper dot of row y + 1's
// window, so a dot is settled in two steps: after its own window as the lower dot, and
// finally after the window below, which may whiten it as the upper dot. That lets a whole
// row of columns be taken at once, top to bottom.
//
// A window whitens its lower dot only where the right neighbour of that dot is white and the
// one above it black, and it reads the settled dot above only then; the dot above, whose
// right neighbour is black, was then settled as it came. So row y settles from rows y − 2,
// y − 1 and y as they came, and bands of rows run at once, each starting from copies of the
// two rows above it, and reading its own last row from the copy the band below starts from.
void SeparateSpikes(MonoRaster& raster) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  if (width < 2 || height < 2) return;
  const std::size_t stride = raster.stride();
  // Columns 8 × (stride − 1) to width − 2 of the last byte are the left column of a window.
  const uint32_t lastCount = width - 1 - 8 * static_cast<uint32_t>(stride - 1);
  const auto lastChangeable = static_cast<uint8_t>(lastCount == 0 ? 0 : 0xFFu << (8 - lastCount));

  const uint32_t bandRows = RowsPerThread(height, kMinBandRows);
  const uint32_t bands = (height + bandRows - 1) / bandRows;
  // Rows y0 − 2 and y0 − 1 of every band but the first, as they came.
  std::vector<uint8_t> edges(std::size_t{bands - 1} * 2 * stride);
  auto edge = [&](uint32_t b, uint32_t k) { return edges.data() + ((b - 1) * 2 + k) * stride; };
  for (uint32_t b = 1; b < bands; ++b) {
    std::memcpy(edge(b, 0), raster.row(b * bandRows - 2), 2 * stride);
  }

  ParallelFor(bands, 1, [&](std::size_t firstBand, std::size_t lastBand) {
    std::vector<uint8_t> scratch(3 * stride, 0);
    uint8_t* right = scratch.data();
    uint8_t* settled = right + stride;
    uint8_t* unused = settled + stride;
    for (auto b = static_cast<uint32_t>(firstBand); b < lastBand; ++b) {
      const uint32_t first = b * bandRows;
      const uint32_t last = std::min(height, first + bandRows);
      if (b == 0) {
        StartColumns(raster.row(0), stride, right, settled);
      } else {
        StartColumns(edge(b, 0), stride, right, settled);
        WindowRow(edge(b, 1), unused, right, settled, stride, lastChangeable);
      }
      for (uint32_t y = std::max(first, 1u); y < last; ++y) {
        const uint8_t* row = y + 1 == last && b + 1 < bands ? edge(b + 1, 1) : raster.row(y);
        WindowRow(row, raster.row(y - 1), right, settled, stride, lastChangeable);
      }
      // The bottom row is never the upper row of a window. Its spare bits were copied as
      // they are.
      if (b + 1 == bands) std::memcpy(raster.row(height - 1), settled, stride);
    }
  });
}

}  // namespace pcb
