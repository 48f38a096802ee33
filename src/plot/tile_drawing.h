#pragma once
// The drawing shared by the PDF and SVG readers: a region of the page stretched to the target
// dots, drawn tile by tile over the threads into small cairo images, each tile composited over
// the page's white and packed to 1-bit rows as soon as it is drawn.

#include <cairo.h>

#include <cstdint>
#include <memory>

#include "picture_io/picture_read.h"
#include "plot/plot_page.h"
#include "raster/mono_raster.h"

namespace pcb {

// One thread's own copy of the document (neither poppler's documents nor librsvg's handles may
// be shared between threads).
class PageDrawer {
 public:
  virtual ~PageDrawer() = default;
  // Draws the page with one user unit a millimetre and the origin at its top left corner.
  // Throws std::runtime_error when the library fails.
  virtual void draw(cairo_t* cr) = 0;
};

class PageDrawerSource {
 public:
  virtual ~PageDrawerSource() = default;
  virtual std::unique_ptr<PageDrawer> open() const = 0;
};

// What of the drawing a region holds: all of it, or only the box the recorded drawing reaches
// (every black dot lies inside; white dots may too).
enum class Reach : uint8_t { All, Ink };

// Dots [x0, x0 + raster.width()) × [y0, y0 + raster.height()) of the drawing.
struct DrawnRegion {
  MonoRaster raster;
  uint32_t x0 = 0;
  uint32_t y0 = 0;
};

// `rect` at exactly width × height dots, all of it or only where it is drawn on (a drawing with
// nothing on it then gives the whole white raster). Throws std::bad_alloc, std::runtime_error.
DrawnRegion DrawRegion(const PageDrawerSource& source, const PageRect& rect, uint32_t width,
                       uint32_t height, BlackRule rule, Reach reach);

}  // namespace pcb
