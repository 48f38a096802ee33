#pragma once
// A picture that is drawn at the printer's dots instead of being resampled: a Gerber layer, a
// drill file, a PDF or SVG plot. Its coordinates go straight to target dots, so the result is
// exact to the dot whatever size it is drawn at.

#include <cstdint>

#include "raster/mono_raster.h"

namespace pcb {

// The physical extent of what is drawn, in millimetres.
struct DrawingBox {
  double widthMm = 0;
  double heightMm = 0;
};

class VectorPicture {
 public:
  virtual ~VectorPicture() = default;

  virtual DrawingBox box() const = 0;
  // The box stretched to exactly width × height dots, x from its left edge and y from its top;
  // a dot is black when its centre lies inside the dark area. Throws std::bad_alloc.
  virtual MonoRaster draw(uint32_t width, uint32_t height) const = 0;
};

}  // namespace pcb
