// Temporary stand-in until the real stage is on main: leaves the raster as it is.
#include "filters/short_black_runs.h"
namespace pcb {
void DeleteShortBlackRunsVertical(MonoRaster&, uint8_t) {}
void DeleteShortBlackRunsHorizontal(MonoRaster&, uint8_t) {}
}  // namespace pcb
