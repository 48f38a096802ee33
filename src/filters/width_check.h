#pragma once
// How thin the black features and how narrow the white gaps of a raster are, from an exact
// Euclidean distance transform.
//
// The width at a place is the diameter of the largest disc that fits in that colour there, as
// the distance between the nearest dots of the other colour on opposite sides, less one: a band
// of n whole rows or columns measures n. What lies below a limit is what the opening by a disc
// of the limit's diameter removes (filters/disc_opening), less the small remainders it leaves
// at convex corners. Outside the picture is white without end: black at the edge is bounded
// there, white at the edge is not.

#include <cstdint>
#include <optional>
#include <vector>

#include "filters/distance_transform.h"
#include "raster/mono_raster.h"

namespace pcb {

// A connected group of dots that no disc of the limit's diameter lying wholly in the colour
// covers, and that is not the corner such a disc leaves at any convex angle of 90 degrees or
// more; the box is the group's.
struct NarrowPlace {
  uint32_t width = 0;  // dots, the narrowest of the place
  uint32_t x = 0;      // where that narrowest width was measured
  uint32_t y = 0;
  uint32_t left = 0;  // bounding box of the place's axis dots, inclusive
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
  uint32_t centreX() const { return left + (right - left) / 2; }
  uint32_t centreY() const { return top + (bottom - top) / 2; }
  friend bool operator==(const NarrowPlace&, const NarrowPlace&) = default;
};

struct NarrowestPoint {
  uint32_t width = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  friend bool operator==(const NarrowestPoint&, const NarrowestPoint&) = default;
};

struct WidthMeasure {
  // Nothing when the colour has no place to measure: no black at all, or no white bounded by
  // black on two sides.
  std::optional<NarrowestPoint> narrowest;
  // Narrowest first, then top to bottom, left to right.
  std::vector<NarrowPlace> placesBelow;
};

// The narrowest width of `colour` and the places narrower than `limitDots` (a width equal to
// the limit is not below it).
WidthMeasure MeasureWidths(const MonoRaster& raster, FeatureColour colour, double limitDots);

struct WidthCheck {
  WidthMeasure track;  // black
  WidthMeasure gap;    // white
};

WidthCheck CheckWidths(const MonoRaster& raster, double minTrackDots, double minGapDots);

}  // namespace pcb
