#pragma once
// How thin the black features and how narrow the white gaps of a raster are, from an exact
// Euclidean distance transform.
//
// The width at a place is the diameter of the largest disc that fits in that colour there, as
// the distance between the nearest dots of the other colour on opposite sides, less one: a band
// of n whole rows or columns measures n. Only places where the two nearest dots of the other
// colour face each other across more than a right angle count: the axis of a band, a neck or a
// point sharper than 90 degrees. Along the bisector of a convex corner of 90 degrees or more
// the nearest dots lie on the two sides of the corner at no more than a right angle, so corners
// never make a feature thin. Outside the picture is white without end: black at the edge is
// bounded there, white at the edge is not.

#include <cstdint>
#include <optional>
#include <vector>

#include "raster/mono_raster.h"

namespace pcb {

enum class FeatureColour : uint8_t { Black, White };

// Squared Euclidean distance from every dot of `colour` to the nearest dot of the other
// colour, row by row; dots of the other colour hold 0. kNoOtherColour where there is none
// (white dots of a picture without black).
inline constexpr uint64_t kNoOtherColour = UINT64_MAX;
std::vector<uint64_t> SquaredDistanceTransform(const MonoRaster& raster, FeatureColour colour);

// A connected group of axis dots narrower than the limit: dots no more than two rows or
// columns apart belong to the same place.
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
