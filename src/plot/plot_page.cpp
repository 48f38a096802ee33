#include "plot/plot_page.h"

#include <utility>

#include "plot/band_drawing.h"

namespace pcb {

PlotPage::PlotPage(std::shared_ptr<const PageDrawerSource> source, DrawingBox size,
                   BlackRule rule)
    : source_(std::move(source)), size_(size), rule_(rule) {}

MonoRaster PlotPage::draw(const PageRect& rect, uint32_t width, uint32_t height) const {
  return DrawRegion(*source_, rect, width, height, rule_, Reach::All).raster;
}

PlotPage::InkRegion PlotPage::drawInk(const PageRect& rect, uint32_t width, uint32_t height) const {
  DrawnRegion region = DrawRegion(*source_, rect, width, height, rule_, Reach::Ink);
  return {std::move(region.raster), region.x0, region.y0};
}

std::string NoSuchPageMessage(uint32_t page, uint32_t pages) {
  return "Seite " + std::to_string(page) + " gibt es nicht: die Datei hat " +
         std::to_string(pages) + (pages == 1 ? " Seite" : " Seiten");
}

}  // namespace pcb
