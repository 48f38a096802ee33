#pragma once
// The PDF and SVG readers live in a module of their own, loaded at the first such file:
// poppler, librsvg and the some sixty libraries they bring would cost every start of the
// program about 10 ms and 10 MiB (measured on a plain BMP convert).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "plot/plot_page.h"

namespace pcb {

// The file, a PDF or SVG as its content says, opened by the plot module; an error naming the
// file when the module cannot be loaded.
PlotOpen OpenPlotFromModule(std::span<const uint8_t> bytes, std::string_view fileName,
                            const PlotOptions& options);

inline constexpr const char* kPlotModuleFile = "libpcbprint_plot.so";
inline constexpr const char* kOpenPlotSymbol = "pcbprint_open_plot";

}  // namespace pcb

extern "C" {
using OpenPlotEntry = void (*)(const uint8_t* bytes, std::size_t size, const char* fileName,
                               std::size_t fileNameLength, const pcb::PlotOptions* options,
                               pcb::PlotOpen* result);
}
