#include "filters/spike_separation.h"

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <vector>

#include "raster/parallel.h"
#include "raster/row_kernel.h"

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

// One row of windows over a band of `count` bytes. `row` is row y as it came and `rowAbove`
// receives row y − 1's final dots. `right` holds the right neighbours of row y − 1 as it came
// (the upper right dots) and becomes row y's; `settled` holds row y − 1 after its own windows
// and becomes row y's. `next` is the byte after the band in row y as it came (0 after the
// row's last byte), and `lastChangeable` the left columns of windows in the band's last byte.
PCB_ROW_KERNEL void WindowRow(const uint8_t* __restrict row, uint8_t* __restrict rowAbove,
                              uint8_t* __restrict right, uint8_t* __restrict settled,
                              std::size_t count, uint8_t next, uint8_t lastChangeable) {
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
  const uint8_t r = RightOf(row[inner], next);
  const Settled s = Windows(settled[inner], row[inner], r, right[inner], lastChangeable);
  rowAbove[inner] =
      static_cast<uint8_t>((rowAbove[inner] & ~lastChangeable) | (s.above & lastChangeable));
  settled[inner] = s.here;
  right[inner] = r;
}

// Bytes of a row per band of columns: 32·k + 1, so that every byte of a band but its last is
// taken in whole blocks, and no fewer than kMinBandBytes: a band reads a short piece of every
// row, and on boards of 4100 to 5600 dots narrower bands lost more than their threads won.
constexpr std::size_t kMinBandBytes = 2048;
std::size_t BandBytes(std::size_t stride) {
  const std::size_t perThread = (stride + ThreadCount() - 1) / ThreadCount();
  return (std::max(perThread, kMinBandBytes) + kBlock - 1) / kBlock * kBlock + 1;
}

}  // namespace

// Column x reads only columns x and x + 1, and column x + 1 is still untouched when column x
// is taken, so every column's result follows from the picture as it came. Within a column
// the windows go downwards and a dot turned white at row y is the upper dot of row y + 1's
// window, so a dot is settled in two steps: after its own window as the lower dot, and
// finally after the window below, which may whiten it as the upper dot. That lets a whole
// row of columns be taken at once, top to bottom, and bands of columns on different threads,
// each band with the first column after it as it came.
void SeparateSpikes(MonoRaster& raster) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  if (width < 2 || height < 2) return;
  const std::size_t stride = raster.stride();
  // Columns 8 × (stride − 1) to width − 2 of the last byte are the left column of a window.
  const uint32_t lastCount = width - 1 - 8 * static_cast<uint32_t>(stride - 1);
  const auto lastChangeable = static_cast<uint8_t>(lastCount == 0 ? 0 : 0xFFu << (8 - lastCount));

  // The byte after each band, in every row, before any band changes it.
  const std::size_t bandBytes = BandBytes(stride);
  const std::size_t bands = (stride + bandBytes - 1) / bandBytes;
  std::vector<uint8_t> after((bands - 1) * std::size_t{height});
  for (std::size_t b = 0; b + 1 < bands; ++b) {
    for (uint32_t y = 0; y < height; ++y) {
      after[b * height + y] = raster.row(y)[(b + 1) * bandBytes];
    }
  }

  ParallelFor(bands, 1, [&](std::size_t firstBand, std::size_t lastBand) {
    std::vector<uint8_t> scratch(2 * bandBytes);
    for (std::size_t b = firstBand; b < lastBand; ++b) {
      const std::size_t begin = b * bandBytes;
      const std::size_t count = std::min(bandBytes, stride - begin);
      const bool lastOfRow = b + 1 == bands;
      auto next = [&](uint32_t y) { return lastOfRow ? uint8_t{0} : after[b * height + y]; };
      const uint8_t changeable = lastOfRow ? lastChangeable : uint8_t{0xFF};
      uint8_t* right = scratch.data();
      uint8_t* settled = right + count;
      const uint8_t* first = raster.row(0) + begin;
      for (std::size_t i = 0; i < count; ++i) {
        right[i] = RightOf(first[i], i + 1 < count ? first[i + 1] : next(0));
        settled[i] = first[i];
      }
      for (uint32_t y = 1; y < height; ++y) {
        WindowRow(raster.row(y) + begin, raster.row(y - 1) + begin, right, settled, count,
                  next(y), changeable);
      }
      // The bottom row is never the upper row of a window. Its spare bits were copied as
      // they are.
      std::memcpy(raster.row(height - 1) + begin, settled, count);
    }
  });
}

}  // namespace pcb
