#pragma once
// One page of a PDF file or an SVG document, ready to be drawn at the printer's dots, what
// opening one tells the user, and how such files are known by their content.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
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

// A page that opened. Its drawing lives with the readers (in the plot module); this is all the
// rest of the program sees of it.
class PlotPage {
 public:
  virtual ~PlotPage() = default;

  // The page's own size.
  virtual DrawingBox size() const = 0;
  PageRect whole() const { return {0, 0, size().widthMm, size().heightMm}; }
  // `rect` stretched to exactly width × height dots, black by the rule the page was opened
  // with. Throws std::bad_alloc, std::length_error above 65535 dots a side, and
  // std::runtime_error when the library fails while drawing.
  virtual MonoRaster draw(const PageRect& rect, uint32_t width, uint32_t height) const = 0;
  // The same drawing, but only the part of it that what is drawn can reach: every black dot
  // of the whole lies in it, at dot (x0, y0) of the whole. A blank page gives the whole.
  struct InkRegion {
    MonoRaster raster;
    uint32_t x0 = 0;
    uint32_t y0 = 0;
  };
  virtual InkRegion drawInk(const PageRect& rect, uint32_t width, uint32_t height) const = 0;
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

// Longest side a page may have: far beyond any board (and beyond 65535 dots at 170 dpi), so
// that a size written wrongly is refused before anything is drawn.
constexpr double kMostPageSideMm = 10000;

// The page is longer than kMostPageSideMm; `what` names the file.
std::string PageTooLargeMessage(std::string_view what);

// The page number does not exist.
std::string NoSuchPageMessage(uint32_t page, uint32_t pages);

// "%PDF-" within the first kilobyte, where readers look for it.
bool LooksLikePdf(std::span<const uint8_t> bytes);
// An XML document whose first element is <svg>.
bool LooksLikeSvg(std::span<const uint8_t> bytes);

}  // namespace pcb
