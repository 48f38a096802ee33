#pragma once
// The body shared by the plot reader targets: the first byte picks the black rule and the page,
// the rest is the file. A page that opens is trimmed at a resolution that keeps it to a few
// hundred dots a side, and its artwork drawn once more at another size; what comes out must
// have the size asked for and its black inside the page.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>

#include "plot/plot_picture.h"

namespace pcb::fuzz {

constexpr double kMostDots = 300;

template <typename Opener>
int DrawPlot(const uint8_t* data, std::size_t size, Opener open) {
  if (size < 1) return 0;
  PlotOptions options;
  if (data[0] & 1) options.rule.threshold = data[0];
  options.page = 1 + ((data[0] >> 1) & 1);
  const PlotOpen plot = open(std::span<const uint8_t>(data + 1, size - 1), "fuzz", options);
  if (!plot.page) {
    if (plot.error.empty()) __builtin_trap();
    return 0;
  }
  const DrawingBox page = plot.page->size();
  if (!(page.widthMm > 0) || !(page.heightMm > 0)) __builtin_trap();
  const double dpi = kMostDots * 25.4 / std::max(page.widthMm, page.heightMm);
  try {
    PictureStatus status = PictureStatus::Ok;
    const std::optional<TrimmedPlot> trimmed = TrimmedPlot::Make(plot.page, dpi, dpi, status);
    if (!trimmed) {
      if (status == PictureStatus::Ok) __builtin_trap();
      return 0;
    }
    const MonoRaster drawn = trimmed->draw(trimmed->drawnWidth(), trimmed->drawnHeight());
    if (drawn.width() != trimmed->drawnWidth() || drawn.height() != trimmed->drawnHeight()) {
      __builtin_trap();
    }
    const uint32_t otherWidth = std::max<uint32_t>(1, drawn.width() / 2) + 3;
    const MonoRaster other = trimmed->draw(otherWidth, 17);
    if (other.width() != otherWidth || other.height() != 17) __builtin_trap();
  } catch (const std::runtime_error&) {
    // The library failed to draw the page (a font it cannot scale, for one): the program
    // refuses the page with a message.
  }
  return 0;
}

}  // namespace pcb::fuzz
