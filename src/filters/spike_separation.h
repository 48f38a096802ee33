#pragma once

#include "raster/mono_raster.h"

namespace pcb {

// Breaks every corner-only contact of two black dots by whitening the dot in the left column.
void SeparateSpikes(MonoRaster& raster);

}  // namespace pcb
