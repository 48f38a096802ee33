// Temporary stand-in until the real stage is on main: leaves the raster as it is.
#include "filters/black_widening.h"
namespace pcb {
void WidenBlackVertical(MonoRaster&, uint32_t, uint32_t, bool, bool, WideningSide) {}
void WidenBlackHorizontal(MonoRaster&, uint32_t, uint32_t, bool, bool, WideningSide) {}
void WidenBlackHV(MonoRaster&, uint32_t, uint32_t, bool, bool) {}
}  // namespace pcb
