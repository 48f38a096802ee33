#pragma once
// PDF pages through poppler's cairo output (never its own raster, whose edges round to whole
// dots): the page's crop box at its size in points, drawn as for printing.

#include <cstdint>
#include <span>
#include <string_view>

#include "plot/plot_page.h"

namespace pcb {

// The bytes are copied; `fileName` names the file in messages.
PlotOpen OpenPdfPlot(std::span<const uint8_t> bytes, std::string_view fileName,
                     const PlotOptions& options);

}  // namespace pcb
