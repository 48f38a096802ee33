#pragma once
// What the vector targets share: drawing a board at a size that keeps each run short, and
// the check that a refusal names the file and a line.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "vector/board_drawing.h"

namespace pcb::fuzz {

inline void DrawSmall(const BoardDrawing& board) {
  const DrawingBox box = board.box();
  if (!std::isfinite(box.widthMm) || !std::isfinite(box.heightMm) || box.widthMm < 0 ||
      box.heightMm < 0) {
    std::abort();  // a box must be a size
  }
  if (!(box.widthMm > 0) || !(box.heightMm > 0)) return;
  // The longer side at 300 dots, the other in proportion, fewer the more objects there are:
  // every object costs each of its rows, and a run must stay within the fuzzer's time.
  const std::size_t objects = board.objectCount();
  if (objects > 200000) return;
  const double side =
      std::clamp(300 * std::sqrt(1000.0 / static_cast<double>(std::max<std::size_t>(objects, 1))),
                 16.0, 300.0);
  const double scale = side / std::max(box.widthMm, box.heightMm);
  const uint32_t w = std::max(1u, static_cast<uint32_t>(box.widthMm * scale));
  const uint32_t h = std::max(1u, static_cast<uint32_t>(box.heightMm * scale));
  const MonoRaster r = board.draw(w, h);
  // The bits beyond the width stay white.
  for (uint32_t y = 0; y < r.height(); ++y) {
    if ((r.row(y)[r.stride() - 1] & static_cast<uint8_t>(~r.lastByteMask())) != 0) std::abort();
  }
}

inline void CheckMessage(std::string_view message, std::string_view start) {
  if (message.substr(0, start.size()) != start) std::abort();
}

}  // namespace pcb::fuzz
