#pragma once

#include <cstdint>

#include "raster/mono_raster.h"

namespace pcb {

// Widens white gaps narrower than the falling limit M, M − 1, ..., 2 by one pixel per pass,
// taken from a neighbouring run longer than minBlack or else the longer run.
void WidenWhiteHorizontal(MonoRaster& raster, uint32_t minWhite, uint32_t minBlack);
void WidenWhiteVertical(MonoRaster& raster, uint32_t minWhite, uint32_t minBlack);

}  // namespace pcb
