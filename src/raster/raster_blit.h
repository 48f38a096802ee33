#pragma once
// One raster laid onto a larger one at any dot position: the black of the piece is added to
// the target, a word of 64 dots at a time.

#include <cstdint>

#include "raster/mono_raster.h"

namespace pcb {

// Adds the black dots of `piece` to `target`, its top-left dot at (left, top). False, with
// nothing changed, when the piece does not lie wholly inside the target.
bool OrRasterAt(MonoRaster& target, const MonoRaster& piece, int64_t left, int64_t top);

}  // namespace pcb
