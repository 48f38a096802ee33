#include "filters/changes.h"

#include <bit>

namespace pcb {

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

ChangeCounts CountChanges(const MonoRaster& result, const MonoRaster& reference) {
  ChangeCounts counts;
  for (uint32_t y = 0; y < result.height(); ++y) {
    const uint8_t* r = result.row(y);
    const uint8_t* f = reference.row(y);
    for (uint32_t i = 0; i < result.stride(); ++i) {
      // Pad bits past the width are white in both.
      const uint8_t mask = i + 1 == result.stride() ? result.lastByteMask() : uint8_t{0xFF};
      counts.removed += static_cast<unsigned>(std::popcount(static_cast<uint8_t>(f[i] & ~r[i] & mask)));
      counts.added += static_cast<unsigned>(std::popcount(static_cast<uint8_t>(r[i] & ~f[i] & mask)));
    }
  }
  return counts;
}

}  // namespace pcb
