// Temporary stand-in until the real stage is on main: leaves the raster as it is.
#include "filters/spike_separation.h"
namespace pcb {
void SeparateSpikes(MonoRaster&) {}
}  // namespace pcb
