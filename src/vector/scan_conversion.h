#pragma once
// Drawing objects straight at the dots: a dot is black when its centre lies inside the dark
// area (left and top edges inclusive, right and bottom exclusive), objects dark and clear in
// their order, curves cut into chords no farther than 1/20 dot from the true curve. Rows are
// cut into bands drawn at the same time; each band draws every object that reaches it in
// order, so the result does not depend on how many bands there are.

#include <span>

#include "raster/mono_raster.h"
#include "vector/artwork.h"

namespace pcb {

// Where the drawing lands: dot x = (x − left) · dotsPerMmX, dot y = (top − y) · dotsPerMmY.
struct DotMapping {
  double left = 0;
  double top = 0;
  double dotsPerMmX = 1;
  double dotsPerMmY = 1;
};

// Draws into `raster` (which keeps what it holds where nothing is drawn). With `negative` the
// raster is first made black and every object's polarity is turned round.
void DrawObjects(std::span<const DrawnObject> objects, bool negative, const DotMapping& mapping,
                 MonoRaster& raster);

}  // namespace pcb
