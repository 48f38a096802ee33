#pragma once
// Closing passes of edge smoothing (fills only, no openings) on many threads, by bands of
// rows, with the result of the passes in scan order (see the argument at the head of
// banded_closer.cpp).

#include <array>
#include <cstdint>

#include "raster/mono_raster.h"

namespace pcb::smoothing {

// Once the changes of a pass are few, a pass on one thread that looks only near the changes
// of the pass before costs less than a whole pass on many; this many passes in, they are.
inline constexpr uint32_t kBandedPassesAtMost = 8;

// Rows per band for a closing pass on many threads; 0 when one thread is better.
uint32_t BandRowsForClosing(const MonoRaster& raster);

// Runs up to `passes` closing passes by bands of `bandRows`; false once a pass changed
// nothing (then no later pass would change anything either).
bool CloseByBands(MonoRaster& raster, const std::array<bool, 4>& rules, uint32_t bandRows,
                  uint32_t passes);

}  // namespace pcb::smoothing
