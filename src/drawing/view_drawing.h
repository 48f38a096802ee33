#pragma once
// The picture of a raster on screen at any scale, drawn straight from the packed bits: each
// screen pixel shows the share of black among the dots it covers, so that no full-size colour
// copy of a large raster is ever made.

#include <cstdint>
#include <span>

#include "raster/mono_raster.h"

namespace pcb {

// The part of the raster a screen rectangle of width × height pixels shows: the dot under the
// top-left pixel's corner and how many dots one pixel spans in each direction.
struct ViewWindow {
  double originX = 0;
  double originY = 0;
  double dotsPerPixel = 1;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Outside the raster.
inline constexpr uint32_t kViewBackground = 0xFF808080u;

// Fills width × height pixels as 0xFFRRGGBB, rows top down. With a reference of the same size
// (nullptr: none), a pixel covering any changed dot shows the colour of the change that is
// more frequent there.
void DrawView(const MonoRaster& result, const MonoRaster* reference, const ViewWindow& view,
              std::span<uint32_t> pixels);

}  // namespace pcb
