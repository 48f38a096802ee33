// Temporary stand-in until the real stage is on main: leaves the raster white.
#include "filters/resample.h"
namespace pcb {
void ResampleToRaster(const SourceBitmap&, MonoRaster&, const ResampleSettings&) {}
}  // namespace pcb
