/*
 * Compares a result raster with its reference: one function colours a row dot by dot, the other
 * counts differing dots in 64-dot words.
 */
#include "filters/changes.h"

#include <bit>

#include "raster/bit_words.h"

namespace pcb {

// `rgb` must hold at least 3 * width bytes, since pixel x fills bytes 3x to 3x + 2.
void ChangesRow(const uint8_t* resultRow, const uint8_t* referenceRow, uint32_t width,
                std::span<uint8_t> rgb) {
  for (uint32_t x = 0; x < width; ++x) {
    const Rgb c = kChangeColours[static_cast<std::size_t>(
        ChangeOf(TestPixel(resultRow, x) != 0, TestPixel(referenceRow, x) != 0))];
    rgb[std::size_t{x} * 3] = c.red;
    rgb[std::size_t{x} * 3 + 1] = c.green;
    rgb[std::size_t{x} * 3 + 2] = c.blue;
  }
}

// Only the size of `result` bounds the loops, so `reference` must be at least as large.
ChangeCounts CountChanges(const MonoRaster& result, const MonoRaster& reference) {
  ChangeCounts counts;
  const uint32_t width = result.width();
  for (uint32_t y = 0; y < result.height(); ++y) {
    const uint8_t* r = result.row(y);
    const uint8_t* f = reference.row(y);
    for (uint32_t x = 0; x < width; x += 64) {
      // The last word reads on into the next row or the spare bytes: only its dots count.
      const uint64_t valid = ValidBitsFrom(x, width);
      const uint64_t rw = LoadWordBE(r + x / 8);
      const uint64_t fw = LoadWordBE(f + x / 8);
      const uint64_t changed = (rw ^ fw) & valid;
      if (changed == 0) continue;
      // A changed dot is set in just one word: result 1100 and reference 1010 give changed 0110,
      // removed 0010, added 0100.
      counts.removed += static_cast<unsigned>(std::popcount(changed & fw));
      counts.added += static_cast<unsigned>(std::popcount(changed & rw));
    }
  }
  return counts;
}

}  // namespace pcb
