#pragma once
// A plot page as the pass draws it: a rectangle of the page (the whole page, or the artwork the
// white border leaves) at exactly the dots asked for.

#include <cstdint>
#include <memory>
#include <optional>

#include "plot/plot_page.h"
#include "raster/mono_raster.h"
#include "picture_io/picture_read.h"
#include "vector/vector_picture.h"

namespace pcb {

// Dots [x0, x1) × [y0, y1).
struct DotBox {
  uint32_t x0 = 0;
  uint32_t y0 = 0;
  uint32_t x1 = 0;
  uint32_t y1 = 0;
  friend bool operator==(const DotBox&, const DotBox&) = default;
};

// The smallest box holding every black dot; nothing for a white raster.
std::optional<DotBox> InkBox(const MonoRaster& raster);

// Dots of a page side of `mm` at `dotsPerInch`, at least one.
uint64_t DotsForLength(double mm, double dotsPerInch);

class PlotPicture final : public VectorPicture {
 public:
  PlotPicture(std::shared_ptr<const PlotPage> page, PageRect rect)
      : page_(std::move(page)), rect_(rect) {}

  DrawingBox box() const override { return {rect_.widthMm, rect_.heightMm}; }
  MonoRaster draw(uint32_t width, uint32_t height) const override {
    return page_->draw(rect_, width, height);
  }

 private:
  std::shared_ptr<const PlotPage> page_;
  PageRect rect_;
};

// The page trimmed to its artwork: found on a drawing of the whole page at the resolution the
// pass draws at, so that trimming agrees with the drawing to the dot. Drawn at the trimmed size
// at that resolution, the trimmed part of that very drawing is given back; any other size draws
// the artwork's rectangle anew, straight at the dots asked for.
class TrimmedPlot final : public VectorPicture {
 public:
  // status TooLarge when the page would exceed 65535 dots a side (nothing is drawn then),
  // NoMemory when the drawing does not fit. A page without black is left whole. Throws
  // std::runtime_error when the library fails to draw the page.
  static std::optional<TrimmedPlot> Make(std::shared_ptr<const PlotPage> page, double dpiX,
                                         double dpiY, PictureStatus& status);

  // The artwork in page millimetres.
  const PageRect& artwork() const { return artwork_; }
  // Its size in dots at the resolution it was found at.
  uint32_t drawnWidth() const { return drawn_.width(); }
  uint32_t drawnHeight() const { return drawn_.height(); }

  // The size of its dots at the resolution they were found at, so that the box at that
  // resolution is those dots exactly.
  DrawingBox box() const override { return box_; }
  MonoRaster draw(uint32_t width, uint32_t height) const override;

 private:
  TrimmedPlot(std::shared_ptr<const PlotPage> page, PageRect artwork, MonoRaster drawn,
              double dpiX, double dpiY)
      : page_(std::move(page)),
        artwork_(artwork),
        drawn_(std::move(drawn)),
        box_{drawn_.width() * 25.4 / dpiX, drawn_.height() * 25.4 / dpiY} {}

  std::shared_ptr<const PlotPage> page_;
  PageRect artwork_;
  MonoRaster drawn_;
  DrawingBox box_;
};

}  // namespace pcb
