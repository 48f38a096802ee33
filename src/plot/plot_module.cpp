// The entry point of the plot module, which holds the PDF and SVG readers so that the program
// loads poppler and librsvg only for such a file.
#include <span>
#include <string_view>

#include "plot/pdf_plot.h"
#include "plot/plot_module.h"
#include "plot/svg_plot.h"

extern "C" {

__attribute__((visibility("default"))) void pcbprint_open_plot(
    const uint8_t* bytes, std::size_t size, const char* fileName, std::size_t fileNameLength,
    const pcb::PlotOptions* options, pcb::PlotOpen* result) {
  const std::span<const uint8_t> file(bytes, size);
  const std::string_view name(fileName, fileNameLength);
  *result = pcb::LooksLikePdf(file) ? pcb::OpenPdfPlot(file, name, *options)
                                    : pcb::OpenSvgPlot(file, name, *options);
}

}  // extern "C"
