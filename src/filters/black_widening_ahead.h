#pragma once
// The passes of the black widening's alternating side mode on all cores (see the argument at
// the head of black_widening_ahead.cpp): the same raster, the same lists and the same answer
// as the passes run in order.

#include <cstdint>

#include "filters/black_widening_rules.h"

namespace pcb::widening {

// Whether the passes of a call are worth running ahead: with more than one thread, and more
// rows than a few bands.
bool PassesAheadPay(const MonoRaster& raster, WideningSide side);

// Runs the passes of one alternating call along the rows; returns whether any changed the
// raster. `whiteRow` is a white row of the raster's stride and spare bytes.
bool WidenRowsAhead(MonoRaster& raster, const Widening& w, RunLists& lists, uint8_t* whiteRow);

}  // namespace pcb::widening
