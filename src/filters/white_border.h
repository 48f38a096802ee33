#pragma once

#include "raster/source_bitmap.h"

namespace pcb {

// Crops the source in place to the smallest box holding all its ink, keeping the row length.
// A source without ink, of height 0 or of a depth other than 1 or 24 stays unchanged.
void TrimWhiteBorder(SourceBitmap& source, bool invert);

}  // namespace pcb
