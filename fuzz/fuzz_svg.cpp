// Any bytes through the SVG reader and the plot drawing.
#include "plot/svg_plot.h"
#include "plot_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return pcb::fuzz::DrawPlot(data, size, &pcb::OpenSvgPlot);
}
