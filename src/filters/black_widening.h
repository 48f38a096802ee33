#pragma once

#include <cstdint>

#include "raster/mono_raster.h"

namespace pcb {

// Side mode of a routine call: 0 runs minWidth passes preferring before, after, before, ...;
// 1 runs one pass preferring the after pixel; 2 one pass preferring the before pixel.
enum class WideningSide : uint8_t { Alternating = 0, AfterOnce = 1, BeforeOnce = 2 };

// Lengthen black runs shorter than minWidth by one pixel per run and pass, where the gap on
// that side is wider than minGap: along the columns (every bit column, spare ones included;
// the last row only ends them) or along the rows. Nothing happens when minWidth is below 2 or
// `off` is set. Any count is taken as it is: the passes stop early once further ones could not
// change the raster any more, which gives the result of running them all. True when a dot was
// added: a call that adds none leaves a raster that the same call would leave alone again.
bool WidenBlackVertical(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool exact,
                        bool off, WideningSide side);
bool WidenBlackHorizontal(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool exact,
                          bool off, WideningSide side);
// minWidth cycles of a vertical then a horizontal one-pass call, odd cycles preferring before.
// The cycles stop early in the same way.
void WidenBlackHV(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool horizontalOff,
                  bool verticalOff);

}  // namespace pcb
