#pragma once

#include "job/session.h"

namespace pcb {

// The print button: one conversion pass or a loop of passes, then the size texts put right.
// Throws IntegerConversionError when a setting text is not an integer.
void BMPDruckenClick(Session& session);

}  // namespace pcb
