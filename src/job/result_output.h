#pragma once
// The bitmap end of a pass: an optional quarter turn, then the result saved to a file that
// the user names, or handed to the next pass in memory.

#include <cstdint>

#include "job/conversion_pass.h"
#include "job/outcome.h"
#include "job/session.h"
#include "raster/mono_raster.h"

namespace pcb {

// Shows the outcome of the file branch in Meldung1.
// With `turn` the raster is first replaced by its quarter turn and the size texts swap.
PassOutcome OutputResultBitmap(Session& session, MonoRaster& raster, uint8_t passCode,
                               uint32_t dotsPerInch, bool turn, PassHandover& handover);

}  // namespace pcb
