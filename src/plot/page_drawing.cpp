/*
 * Joins the page interface to the region drawing: both draw methods pass the shared source, the
 * size in dots and the black rule to DrawRegion and differ only in the reach they ask for.
 */
#include "plot/page_drawing.h"

#include <utility>

#include "plot/tile_drawing.h"

namespace pcb {

DrawnPage::DrawnPage(std::shared_ptr<const PageDrawerSource> source, DrawingBox size,
                     BlackRule rule)
    : source_(std::move(source)), size_(size), rule_(rule) {}

MonoRaster DrawnPage::draw(const PageRect& rect, uint32_t width, uint32_t height) const {
  return DrawRegion(*source_, rect, width, height, rule_, Reach::All).raster;
}

PlotPage::InkRegion DrawnPage::drawInk(const PageRect& rect, uint32_t width,
                                       uint32_t height) const {
  DrawnRegion region = DrawRegion(*source_, rect, width, height, rule_, Reach::Ink);
  // The offsets travel with the raster, as callers need them to place it on the page.
  return {std::move(region.raster), region.x0, region.y0};
}

}  // namespace pcb
