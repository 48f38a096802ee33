#pragma once

#include "picture_io/source_bitmap.h"

namespace pcb {

// Crops the source in place to the smallest box holding all its ink, keeping the row length.
// A source without ink, of height 0 or of a depth other than 1 or 24 stays unchanged.
void TrimWhiteBorder(SourceBitmap& source, bool invert);

// The same crop for a source that only the resampling reads next: the rows stay where they are
// and the source starts at the box's first column, which saves moving every row. Resampling
// gives the same raster from either.
void TrimWhiteBorderForResampling(SourceBitmap& source, bool invert);

}  // namespace pcb
