#include "raster/mono_raster.h"

namespace pcb {

MonoRaster::MonoRaster(uint32_t width, uint32_t height)
    : width_(width),
      height_(height),
      stride_(StrideForWidth(width)),
      lastByteMask_(LastByteMaskForWidth(width)),
      data_(std::size_t{StrideForWidth(width)} * height + kSpareBytes, uint8_t{0}) {}

}  // namespace pcb
