#pragma once

#include <cstdint>

#include "raster/mono_raster.h"

namespace pcb {

// Side mode of a routine call: 0 runs minWidth passes preferring before, after, before, ...;
// 1 runs one pass preferring the after pixel; 2 one pass preferring the before pixel.
enum class WideningSide : uint8_t { Alternating = 0, AfterOnce = 1, BeforeOnce = 2 };

struct BlackWidening {
  uint32_t minWidth = 0;  // runs shorter than this grow
  uint32_t minGap = 0;    // only into gaps wider than this
  bool exact = false;     // Genausetzen
  WideningSide side = WideningSide::Alternating;
};

// Lengthen black runs shorter than minWidth by one pixel per run and pass, where the gap on
// that side is wider than minGap: along the columns (every bit column, spare ones included;
// the last row only ends them) or along the rows. Nothing happens when minWidth is below 2.
// Any count is taken as it is: the passes stop early once further ones could not change the
// raster any more, which gives the result of running them all. True when a dot was added: a
// call that adds none leaves a raster that the same call would leave alone again.
bool WidenBlackVertical(MonoRaster& raster, const BlackWidening& widening);
bool WidenBlackHorizontal(MonoRaster& raster, const BlackWidening& widening);

// The directions whose calls the cycles of WidenBlackHV make.
struct WideningDirections {
  bool horizontal = true;
  bool vertical = true;
};

// minWidth cycles of a vertical then a horizontal one-pass call, odd cycles preferring before;
// a direction left out makes no call. The cycles stop early in the same way.
void WidenBlackHV(MonoRaster& raster, uint32_t minWidth, uint32_t minGap,
                  WideningDirections directions = {});

}  // namespace pcb
