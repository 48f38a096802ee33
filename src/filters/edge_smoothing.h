#pragma once

#include <array>
#include <cstdint>

#include "raster/mono_raster.h"

namespace pcb {

struct SmoothingOptions {
  std::array<bool, 4> cornerRules{true, true, true, false};  // Glaetten1 .. Glaetten4
  bool closeEnclosed = true;                                 // KreisZu
};

// Runs `passes` smoothing passes in place; returns `passes`.
uint32_t SmoothEdges(MonoRaster& raster, uint32_t passes, const SmoothingOptions& options);

}  // namespace pcb
