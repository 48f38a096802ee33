#pragma once
// SVG documents through librsvg: the document's width and height give its size when they are
// physical lengths (mm, cm, in, pt, pc); otherwise its px or its viewBox are read at 96 px per
// inch, as browsers do, with a hint. Nothing is loaded from outside the document.

#include <cstdint>
#include <span>
#include <string_view>

#include "plot/plot_page.h"

namespace pcb {

// The bytes are copied; `fileName` names the file in messages. options.page must be 1.
PlotOpen OpenSvgPlot(std::span<const uint8_t> bytes, std::string_view fileName,
                     const PlotOptions& options);

}  // namespace pcb
