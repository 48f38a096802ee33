#pragma once
// Filled shapes drawn black onto a raster, clipped to it: the parts of a printed test page.
// Coordinates are in dots, x to the right and y down from the top-left corner; a dot counts as
// inside a shape when its centre (x + 0.5, y + 0.5) is.

#include <cstdint>

#include "raster/mono_raster.h"

namespace pcb {

// Dots [left, right) × [top, bottom).
struct DotRect {
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = 0;
  int64_t bottom = 0;
};

void FillRect(MonoRaster& raster, const DotRect& rect);

// Dots whose centre lies within `radius` of (centreX, centreY).
void FillDisc(MonoRaster& raster, double centreX, double centreY, double radius);

// Parallel black bands inside `area`: tracks `width` wide with gaps of `period` − `width`,
// measured across the bands. The bands run at `angleDegrees` to the x axis, turning towards
// the top of the page (0: horizontal tracks, 90: vertical tracks); one band starts at the
// area's top-left corner.
void FillBands(MonoRaster& raster, const DotRect& area, double angleDegrees, double width,
               double period);

// Between two straight edges over the columns [left, right): in each column the dots whose
// centre lies in [top, bottom), top going linearly from topAtLeft to topAtRight and bottom from
// bottomAtLeft to bottomAtRight (values at the columns' centres).
void FillBetweenEdges(MonoRaster& raster, int64_t left, int64_t right, double topAtLeft,
                      double topAtRight, double bottomAtLeft, double bottomAtRight);

// Two interleaved Archimedean spiral tracks around (centreX, centreY): arm A runs from
// `innerRadius` at angle 0 outward, `pitch` further out per turn, for `turns` turns; arm B is
// arm A turned by half a turn. Each track is `width` wide.
struct DoubleSpiral {
  double centreX = 0;
  double centreY = 0;
  double innerRadius = 0;
  double pitch = 0;
  double turns = 0;
  double width = 0;
};
void FillDoubleSpiral(MonoRaster& raster, const DoubleSpiral& spiral);

// Sets every dot within the width to its opposite; the spare bits stay white.
void InvertDots(MonoRaster& raster);

}  // namespace pcb
