#pragma once
// Shapes drawn at any turn, as a photoplotter would put them on the film: every dot whose
// centre lies strictly inside.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "raster/mono_raster.h"

namespace pcb::test {

// A rectangle of `length` x `width` centred at (cx, cy), its length turned `degrees` from
// the horizontal; `round` caps its two short sides with half discs (a track with round ends
// whose straight part is `length` long). `black` false clears the dots instead.
inline void DrawTurnedBox(MonoRaster& r, double cx, double cy, double degrees, double length,
                          double width, bool round = false, bool black = true) {
  const double a = degrees * std::numbers::pi / 180.0;
  const double tx = std::cos(a);
  const double ty = std::sin(a);
  for (uint32_t y = 0; y < r.height(); ++y) {
    for (uint32_t x = 0; x < r.width(); ++x) {
      const double along = std::abs((x - cx) * tx + (y - cy) * ty);
      const double across = std::abs(-(x - cx) * ty + (y - cy) * tx);
      const double beyond = std::max(0.0, along - length / 2);
      const bool in = round ? beyond * beyond + across * across < width * width / 4
                            : along < length / 2 && across < width / 2;
      if (!in) continue;
      if (black) {
        SetPixel(r.row(y), x);
      } else {
        ClearPixel(r.row(y), x);
      }
    }
  }
}

}  // namespace pcb::test
