#include "filters/spike_separation.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "raster/bit_words.h"

namespace pcb {
namespace {

// Stores the first `bytes` (1 to 8) bytes of a big-endian word, so that the last word of a
// row leaves the next row alone.
inline void StoreLeadingBytesBE(uint8_t* p, uint64_t w, std::size_t bytes) {
  if (bytes >= 8) {
    StoreWordBE(p, w);
    return;
  }
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(w >> (56 - 8 * i));
}

}  // namespace

// Column x reads only columns x and x + 1, and column x + 1 is still untouched when column x
// is taken, so every column's result follows from the picture as it came. Within a column
// the windows go downwards and a dot turned white at row y is the upper dot of row y + 1's
// window, so a dot's value is settled in two steps: after its own window as the lower dot
// (`settled`), and finally after the window below, which may whiten it as the upper dot.
// That lets a whole row of columns be taken at once, top to bottom, one word at a time.
void SeparateSpikes(MonoRaster& raster) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  if (width < 2 || height < 2) return;
  const std::size_t stride = raster.stride();
  const std::size_t words = (stride + 7) / 8;
  const std::size_t tailBytes = stride - 8 * (words - 1);

  // Per word: the row above as it came, and its dots after their own windows. One word more
  // than the row holds keeps the upper right of the last word white.
  std::vector<uint64_t> scratch(2 * words + 1, 0);
  uint64_t* above = scratch.data();
  uint64_t* settled = above + words + 1;

  // The last column is only ever the right column of a window: it changes nothing. Loads of
  // the last word may reach into the next row or the spare bytes; those lanes lie at or after
  // the last column, are never changed, and feed only lanes that are not changed either.
  const uint64_t lastChangeable = ValidBitsFrom(static_cast<uint32_t>(64 * (words - 1)), width - 1);

  const uint8_t* first = raster.row(0);
  for (std::size_t k = 0; k < words; ++k) {
    above[k] = LoadWordBE(first + 8 * k);
    settled[k] = above[k];
  }

  for (uint32_t y = 1; y < height; ++y) {
    const uint8_t* row = raster.row(y);
    uint8_t* rowAbove = raster.row(y - 1);
    // Returns the final word of the row above and moves this row's word into the scratch.
    auto step = [&](std::size_t k, uint64_t c, uint64_t next, uint64_t changeable) {
      const uint64_t r = c << 1 | next >> 63;
      const uint64_t u = above[k] << 1 | above[k + 1] >> 63;
      const uint64_t a = settled[k];
      const uint64_t rising = ~a & c & ~r & u & changeable;
      const uint64_t falling = a & ~c & r & ~u & changeable;
      settled[k] = c & ~rising;
      above[k] = c;
      return a & ~falling;
    };
    uint64_t here = LoadWordBE(row);
    for (std::size_t k = 0; k + 1 < words; ++k) {
      const uint64_t next = LoadWordBE(row + 8 * (k + 1));
      StoreWordBE(rowAbove + 8 * k, step(k, here, next, ~uint64_t{0}));
      here = next;
    }
    StoreLeadingBytesBE(rowAbove + 8 * (words - 1), step(words - 1, here, 0, lastChangeable),
                        tailBytes);
  }
  uint8_t* last = raster.row(height - 1);
  for (std::size_t k = 0; k + 1 < words; ++k) StoreWordBE(last + 8 * k, settled[k]);
  StoreLeadingBytesBE(last + 8 * (words - 1), settled[words - 1], tailBytes);
}

}  // namespace pcb
