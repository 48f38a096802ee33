#pragma once
// The 8-connected groups of the set dots of a raster, each as its runs in row order with its
// bounding box: runs found row by row on every core, then joined where they touch across
// rows (a union of runs, not of dots).

#include <cstdint>
#include <vector>

#include "raster/mono_raster.h"

namespace pcb {

// The set dots [x0, x1) of row y.
struct DotRun {
  uint32_t x0;  // first dot
  uint32_t x1;  // one past the last
  uint32_t y;
};

struct DotGroup {
  std::vector<DotRun> runs;
  uint32_t left, top, right, bottom;  // inclusive
};

// In the order of each group's first run (top to bottom, left to right).
std::vector<DotGroup> ConnectedGroups(const MonoRaster& bits);

}  // namespace pcb
