#pragma once
// The opening of one colour of a raster by a disc: which dots a disc of the given diameter
// covers while it lies wholly in the colour, and which it leaves. Both steps (where a centre
// fits, what the fitting discs cover) are exact distance transforms on a lattice of doubled
// coordinates, so that the centre of dot (x, y) is (2x, 2y) and the corner where four dots
// meet is (2x + 1, 2y + 1): a disc of even diameter sits on corners, one of odd diameter on
// dot centres, and a band of n whole rows holds the disc of diameter n exactly.

#include <cstdint>

#include "filters/distance_transform.h"
#include "raster/mono_raster.h"

namespace pcb {

struct DiscOpening {
  MonoRaster opened;   // dots of the colour a fitting disc covers
  MonoRaster residue;  // dots of the colour none covers
};

// Beyond this the disc reaches so far past the picture's edge that the margin of centres
// there would cost more than any sensible limit is worth.
inline constexpr uint32_t kLargestDisc = 1024;

// White is unbounded outside the picture, so discs in white may stand beyond its edge.
DiscOpening OpenByDisc(const MonoRaster& raster, FeatureColour colour, uint32_t diameter);

}  // namespace pcb
