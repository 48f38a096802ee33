#include "raster/mono_raster.h"

#include <algorithm>
#include <stdexcept>

namespace pcb {
namespace {

// Checked before the buffer is sized, so that an oversized side never reaches the 16-bit
// positions of the filters.
uint32_t CheckedSide(uint32_t side) {
  if (side > kMaxRasterSide) throw std::length_error("raster side above 65535 dots");
  return side;
}

}  // namespace

MonoRaster::MonoRaster(uint32_t width, uint32_t height)
    : width_(CheckedSide(width)),
      height_(CheckedSide(height)),
      stride_(StrideForWidth(width)),
      lastByteMask_(LastByteMaskForWidth(width)),
      data_(std::size_t{StrideForWidth(width)} * height + kSpareBytes, uint8_t{0}) {}

MonoRaster::MonoRaster(uint32_t width, uint32_t height, ToBeWritten)
    : width_(CheckedSide(width)),
      height_(CheckedSide(height)),
      stride_(StrideForWidth(width)),
      lastByteMask_(LastByteMaskForWidth(width)),
      data_(std::size_t{StrideForWidth(width)} * height + kSpareBytes) {
  std::fill(data_.end() - kSpareBytes, data_.end(), uint8_t{0});
}

}  // namespace pcb
