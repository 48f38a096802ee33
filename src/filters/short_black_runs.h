#pragma once

#include <cstdint>

#include "raster/mono_raster.h"

namespace pcb {

// Deletes black runs along the columns (every bit column, spare bits included) that are at
// most `limit` long; limit 0 does nothing.
void DeleteShortBlackRunsVertical(MonoRaster& raster, uint8_t limit);
// Deletes black runs along the rows at most `limit` long (edge runs only when shorter than
// `limit`); limits 0 and 1 do nothing.
void DeleteShortBlackRunsHorizontal(MonoRaster& raster, uint8_t limit);

}  // namespace pcb
