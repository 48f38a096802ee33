#pragma once
// The printing end of a pass: the print dialog, a quarter turn of a picture wider than tall,
// and the picture drawn at exact scale, centred on the printable area.

#include <cstdint>

#include "job/outcome.h"
#include "job/session.h"
#include "job/print_system.h"
#include "raster/mono_raster.h"

namespace pcb {

// The rectangle in device pixels for a picture of bmpWidth × bmpHeight dots at dotsPerInch.
PrintRect ComputePrintRect(const PrinterDeviceValues& device, uint32_t bmpWidth,
                           uint32_t bmpHeight, uint32_t dotsPerInch);

// Prints the finished raster (it may be replaced by its turned copy). Shows the outcome in
// Meldung1.
PassOutcome PrintResult(Session& session, MonoRaster& raster, uint32_t dotsPerInch);

}  // namespace pcb
