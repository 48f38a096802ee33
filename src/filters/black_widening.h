#pragma once

#include <cstdint>

#include "raster/mono_raster.h"

namespace pcb {

// Side mode of a routine call: 0 runs minWidth passes preferring before, after, before, ...;
// 1 runs one pass preferring the after pixel; 2 one pass preferring the before pixel.
enum class WideningSide : uint8_t { Alternating = 0, AfterOnce = 1, BeforeOnce = 2 };

void WidenBlackVertical(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool exact,
                        bool off, WideningSide side);
void WidenBlackHorizontal(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool exact,
                          bool off, WideningSide side);
// minWidth cycles of a vertical then a horizontal one-pass call, odd cycles preferring before.
void WidenBlackHV(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool horizontalOff,
                  bool verticalOff);

}  // namespace pcb
