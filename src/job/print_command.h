#pragma once

#include "job/outcome.h"
#include "job/session.h"

namespace pcb {

// The print button: one conversion pass or a loop of passes, then the size texts put right.
// Returns how the last pass that ran ended. Throws IntegerConversionError when a setting text
// is not an integer.
PassOutcome BMPDruckenClick(Session& session);

}  // namespace pcb
