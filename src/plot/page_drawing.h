#pragma once
// The page of either reader: its size, its rule for black, and the source of its drawers.

#include <memory>

#include "plot/plot_page.h"

namespace pcb {

class PageDrawerSource;

class DrawnPage final : public PlotPage {
 public:
  DrawnPage(std::shared_ptr<const PageDrawerSource> source, DrawingBox size, BlackRule rule);

  DrawingBox size() const override { return size_; }
  MonoRaster draw(const PageRect& rect, uint32_t width, uint32_t height) const override;
  InkRegion drawInk(const PageRect& rect, uint32_t width, uint32_t height) const override;

 private:
  std::shared_ptr<const PageDrawerSource> source_;
  DrawingBox size_;
  BlackRule rule_;
};

}  // namespace pcb
