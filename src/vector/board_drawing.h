#pragma once
// A board as it is printed: one Gerber layer, its holes drawn white into it, over the box of
// the layer or of a separate outline. A drill file without a layer is a board of holes, drawn
// black on white, so that it can be printed as a drilling guide.

#include <optional>

#include "vector/artwork.h"
#include "vector/excellon_reader.h"
#include "vector/vector_picture.h"

namespace pcb {

enum class DrillMarkMode { None, Full, Centre };

// Full: holes as drilled. Centre: holes wider than `markDiameterMm` shrink to a mark of that
// diameter at their centre, to guide the drill bit; smaller ones stay as drilled.
struct DrillMarks {
  DrillMarkMode mode = DrillMarkMode::Full;
  double markDiameterMm = 0;
};

class BoardDrawing final : public VectorPicture {
 public:
  // `layer` may be absent when `drill` is given. The outline's extent, when given, is the box.
  BoardDrawing(std::optional<Artwork> layer, const Artwork* outline, const DrillFile* drill,
               DrillMarks marks);

  DrawingBox box() const override;
  MonoRaster draw(uint32_t width, uint32_t height) const override;

  // The box in the files' coordinates (millimetres, y upward); empty when nothing is drawn.
  const Bounds& bounds() const { return bounds_; }
  std::size_t objectCount() const { return objects_.size(); }

 private:
  std::vector<DrawnObject> objects_;
  bool negative_ = false;
  Bounds bounds_;
};

}  // namespace pcb
