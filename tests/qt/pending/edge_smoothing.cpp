// Temporary stand-in until the real stage is on main: leaves the raster as it is.
#include "filters/edge_smoothing.h"
namespace pcb {
uint32_t SmoothEdges(MonoRaster&, uint32_t, const SmoothingOptions&) { return 0; }
}  // namespace pcb
