// Temporary stand-in until the real stage is on main: leaves the raster as it is.
#include "filters/white_widening.h"
namespace pcb {
void WidenWhiteHorizontal(MonoRaster&, uint32_t, uint32_t) {}
void WidenWhiteVertical(MonoRaster&, uint32_t, uint32_t) {}
}  // namespace pcb
