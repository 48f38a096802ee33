#pragma once
// One page of a PDF file or an SVG document, ready to be drawn at the printer's dots, and what
// opening one tells the user.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/mono_raster.h"
#include "picture_io/picture_read.h"
#include "vector/vector_picture.h"

namespace pcb {

// A rectangle of a page in millimetres, x from its left edge and y from its top.
struct PageRect {
  double xMm = 0;
  double yMm = 0;
  double widthMm = 0;
  double heightMm = 0;
};

class PageDrawerSource;

class PlotPage {
 public:
  PlotPage(std::shared_ptr<const PageDrawerSource> source, DrawingBox size, BlackRule rule);

  // The page's own size.
  DrawingBox size() const { return size_; }
  PageRect whole() const { return {0, 0, size_.widthMm, size_.heightMm}; }
  // `rect` stretched to exactly width × height dots, black by the rule the page was opened
  // with. Throws std::bad_alloc, std::length_error above 65535 dots a side, and
  // std::runtime_error when the library fails while drawing.
  MonoRaster draw(const PageRect& rect, uint32_t width, uint32_t height) const;
  // The same drawing, but only the part of it that what is drawn can reach: every black dot
  // of the whole lies in it, at dot (x0, y0) of the whole. A blank page gives the whole.
  struct InkRegion {
    MonoRaster raster;
    uint32_t x0 = 0;
    uint32_t y0 = 0;
  };
  InkRegion drawInk(const PageRect& rect, uint32_t width, uint32_t height) const;

 private:
  std::shared_ptr<const PageDrawerSource> source_;
  DrawingBox size_;
  BlackRule rule_;
};

struct PlotOpen {
  std::shared_ptr<const PlotPage> page;  // null when the file cannot be drawn
  std::string error;                     // then why, naming the file
  std::vector<std::string> hints;        // lines for stderr, each beginning "Hinweis: "
};

struct PlotOptions {
  uint32_t page = 1;  // counted from 1; SVG documents have one
  BlackRule rule;
};

// The page number does not exist.
std::string NoSuchPageMessage(uint32_t page, uint32_t pages);

}  // namespace pcb
