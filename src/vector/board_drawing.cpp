/*
 * Merges a layer's objects with drill holes into one list, fixes the box once in the constructor,
 * and later draws the list at whatever dot size is asked for. Holes are appended after the layer
 * because later objects paint over earlier ones.
 */
#include "vector/board_drawing.h"

#include <algorithm>

#include "vector/contour_geometry.h"
#include "vector/scan_conversion.h"

namespace pcb {

namespace {

// A round hole is a stroke of no length, so its round pen leaves a disc; a slot is the same pen
// moved to the other end.
DrawnObject HoleObject(const DrillHole& hole, double diameter, bool dark) {
  DrawnObject o;
  o.dark = dark;
  ShapePart part;
  part.isStroke = true;
  part.stroke.start = hole.at;
  part.stroke.path = LineTo(hole.slot ? hole.to : hole.at);
  part.stroke.penRadius = diameter / 2;
  o.parts.push_back(std::move(part));
  return o;
}

}  // namespace

BoardDrawing::BoardDrawing(std::optional<Artwork> layer, const Artwork* outline,
                           const DrillFile* drill, DrillMarks marks) {
  Bounds drawn;
  if (layer) {
    objects_ = std::move(layer->objects);
    negative_ = layer->negative;
    drawn = layer->bounds;
  }
  if (drill && marks.mode != DrillMarkMode::None) {
    // Into a layer the holes go white; alone they are the black of the drawing. Under a
    // negative image the polarity is turned round once more when drawn.
    const bool dark = !layer ? !negative_ : negative_;
    for (const DrillHole& h : drill->holes) {
      double d = h.diameterMm;
      if (marks.mode == DrillMarkMode::Centre) d = std::min(d, marks.markDiameterMm);
      // Zero, negative and NaN diameters are all skipped.
      if (!(d > 0)) continue;
      objects_.push_back(HoleObject(h, d, dark));
      // Holes beyond a layer's edge do not widen its box.
      if (!layer) drawn.add(BoundsOf(objects_.back()));
    }
  }
  bounds_ = outline ? outline->bounds : drawn;
}

DrawingBox BoardDrawing::box() const {
  if (bounds_.empty) return {};
  return {bounds_.maxX - bounds_.minX, bounds_.maxY - bounds_.minY};
}

MonoRaster BoardDrawing::draw(uint32_t width, uint32_t height) const {
  MonoRaster raster(width, height);
  const DrawingBox b = box();
  if (width == 0 || height == 0 || !(b.widthMm > 0) || !(b.heightMm > 0)) return raster;
  // Each axis has its own scale: 50 by 25 mm on 1000 by 1000 dots gives 20 and 40 dots per
  // millimetre.
  const DotMapping mapping{bounds_.minX, bounds_.maxY, width / b.widthMm, height / b.heightMm};
  DrawObjects(objects_, negative_, mapping, raster);
  return raster;
}

}  // namespace pcb
