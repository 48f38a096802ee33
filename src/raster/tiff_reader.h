#pragma once
// TIFF files through libtiff: the first picture, any compression and photometric form the
// library decodes; the resolution from the resolution tags (inches when no unit is given).

#include <cstdint>
#include <span>

#include "raster/picture_read.h"

namespace pcb {

bool LooksLikeTiff(std::span<const uint8_t> bytes);

PictureRead ReadTiff(std::span<const uint8_t> bytes, BlackRule rule);

}  // namespace pcb
