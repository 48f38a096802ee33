#pragma once
// Nearest-pixel resampling of the source into the raster at the target size, with per-axis
// rounding of the source coordinate and optional neighbour rows and columns (black wins).

#include <cstdint>

#include "picture_io/source_bitmap.h"
#include "raster/mono_raster.h"

namespace pcb {

struct ResampleSettings {
  bool invert = false;
  int32_t roundingHorizontal = 1;  // item index: 1 rounds half up, anything else truncates
  int32_t roundingVertical = 1;
  uint8_t rowCheckMode = 0;     // 1: row below too, 2: row above too, 3: both
  uint8_t columnCheckMode = 0;  // 1: column right too, 2: column left too, 3: both
};

// target / source, divided in extended precision and stored as a double.
double ResampleRatio(uint32_t target, uint32_t source);
// The source row or column that dot n samples: n / ratio (extended precision, stored as a
// double), truncated, plus 1 when rounding and the fraction is at least 0.5, at most
// sourceSize − 1.
uint32_t SourceIndexFor(uint32_t n, double ratio, bool roundHalfUp, uint32_t sourceSize);

// How the dots of a row are gathered from the source columns: the best the processor offers,
// or the portable way, which gives the same bytes.
enum class GatherKernel : uint8_t { Best, Portable };

// Whether Best gathers with the processor's bit-gather instructions (BMI2) on this machine.
bool FastGatherAvailable();

// Fills every byte of the rows of `raster` from `source`; all white when the source is not
// IsReadableSource.
void ResampleToRaster(const SourceBitmap& source, MonoRaster& raster,
                      const ResampleSettings& settings, GatherKernel kernel = GatherKernel::Best);

}  // namespace pcb
