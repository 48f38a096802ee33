/*
 * Draws a page once at the wanted resolution, trims the white border off and remembers which
 * rectangle of the page was left. TrimmedPlot::Make turns the page size into dots, has the page
 * drawn, finds the black dots with InkBox and copies that box out with CopyDots. The box is also
 * converted back to millimetres, so that draw() can later render the same artwork at another size.
 * Rows are handled as 64-dot words with the leftmost dot in the highest bit.
 */
#include "plot/plot_picture.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "raster/bit_words.h"
#include "base/parallel.h"

namespace pcb {
namespace {

// The first and one past the last black dot of a row; first == width for a white row.
struct RowInk {
  uint32_t first;
  uint32_t end;
};

// Scans words from the left for the first black dot and from the right for the last, so the middle
// of a row is seldom read. With dot 70 alone black, word 1 has 6 leading and 57 trailing zeros:
// first = 64 + 6 = 70, end = 64 + 64 - 57 = 71.
RowInk InkOfRow(const uint8_t* row, uint32_t width, uint32_t stride) {
  const uint32_t words = (stride + 7) / 8;
  RowInk ink{width, 0};
  for (uint32_t w = 0; w < words; ++w) {
    const uint64_t word = LoadWordBEWithin(row + 8 * w, std::min<uint32_t>(8, stride - 8 * w));
    if (word == 0) continue;
    ink.first = std::min(ink.first, 64 * w + static_cast<uint32_t>(std::countl_zero(word)));
    break;
  }
  if (ink.first == width) return ink;
  for (uint32_t w = words; w-- > 0;) {
    const uint64_t word = LoadWordBEWithin(row + 8 * w, std::min<uint32_t>(8, stride - 8 * w));
    if (word == 0) continue;
    ink.end = 64 * w + 64 - static_cast<uint32_t>(std::countr_zero(word));
    break;
  }
  return ink;
}

// `width` dots of a row from dot x0 on, to the start of another row.
void CopyDots(const uint8_t* from, uint32_t fromStride, uint32_t x0, uint8_t* to,
              uint32_t width) {
  // The copy starts inside a byte unless x0 is a multiple of 8: for x0 = 13 it begins at byte 1
  // with a shift of 5.
  const uint32_t shift = x0 & 7u;
  const uint32_t toStride = StrideForWidth(width);
  for (uint32_t k = 0; 8 * k < toStride; ++k) {
    const uint32_t byte = x0 / 8 + 8 * k;
    uint64_t word = LoadWordBEWithin(from + byte, std::min<uint32_t>(8, fromStride - byte));
    if (shift != 0) {
      // Shifting left empties the low `shift` bits, which the top bits of the ninth byte fill;
      // past the end of the row they become white.
      const uint64_t next = byte + 8 < fromStride ? uint64_t{from[byte + 8]} : 0;
      word = (word << shift) | (next >> (8 - shift));
    }
    // Clears what lies beyond `width`, as the source may have black dots there that do not belong
    // to the copy.
    word &= ValidBitsFrom(64 * k, width);
    StoreWordBEWithin(to + 8 * k, word, std::min<uint32_t>(8, toStride - 8 * k));
  }
}

}  // namespace

std::optional<DotBox> InkBox(const MonoRaster& raster) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  // The box starts inside out, so any black dot narrows it.
  std::atomic<uint32_t> x0{width}, y0{height}, x1{0}, y1{0};
  auto lower = [](std::atomic<uint32_t>& a, uint32_t v) {
    // A failed exchange reloads `seen`, so the loop ends once the value is stored or another
    // thread has put in one at least as low.
    for (uint32_t seen = a.load(); v < seen && !a.compare_exchange_weak(seen, v);) {}
  };
  auto raise = [](std::atomic<uint32_t>& a, uint32_t v) {
    for (uint32_t seen = a.load(); v > seen && !a.compare_exchange_weak(seen, v);) {}
  };
  ParallelFor(height, RowsPerThread(height, 64), [&](std::size_t begin, std::size_t end) {
    // Each stretch of rows gathers its own box and touches the shared bounds only once at its end.
    DotBox box{width, height, 0, 0};
    for (std::size_t y = begin; y < end; ++y) {
      const RowInk ink = InkOfRow(raster.row(static_cast<uint32_t>(y)), width, raster.stride());
      if (ink.first == width) continue;
      box.x0 = std::min(box.x0, ink.first);
      box.x1 = std::max(box.x1, ink.end);
      box.y0 = std::min<uint32_t>(box.y0, static_cast<uint32_t>(y));
      box.y1 = static_cast<uint32_t>(y) + 1;
    }
    if (box.x1 == 0) return;
    lower(x0, box.x0);
    lower(y0, box.y0);
    raise(x1, box.x1);
    raise(y1, box.y1);
  });
  // The end of a row with ink is at least 1, so 0 means that no row had a black dot.
  if (x1.load() == 0) return std::nullopt;
  return DotBox{x0.load(), y0.load(), x1.load(), y1.load()};
}

// At 600 dots per inch, 210 mm come to 4960.6 and are rounded to 4961 dots.
uint64_t DotsForLength(double mm, double dotsPerInch) {
  const double dots = std::round(mm / 25.4 * dotsPerInch);
  // Lengths below one dot, and NaN, give one dot, so a side is never zero.
  if (!(dots >= 1)) return 1;
  // Converting a double too large for the integer type is undefined, so such lengths are replaced
  // by a fixed huge count.
  return dots >= 1e18 ? uint64_t{1} << 60 : static_cast<uint64_t>(dots);
}

std::optional<TrimmedPlot> TrimmedPlot::Make(std::shared_ptr<const PlotPage> page, double dpiX,
                                             double dpiY, PictureStatus& status) {
  const DrawingBox size = page->size();
  const uint64_t width = DotsForLength(size.widthMm, dpiX);
  const uint64_t height = DotsForLength(size.heightMm, dpiY);
  // The size is checked while still 64 bits wide, before the casts below narrow it.
  status = CheckPictureSize(width, height);
  if (status != PictureStatus::Ok) return std::nullopt;
  try {
    const PlotPage::InkRegion region = page->drawInk(page->whole(), static_cast<uint32_t>(width),
                                                     static_cast<uint32_t>(height));
    const std::optional<DotBox> ink = InkBox(region.raster);
    if (!ink) {
      // Taken before the call, because the order in which arguments are evaluated is not fixed and
      // `page` is moved from there.
      const PageRect all = page->whole();
      return TrimmedPlot(std::move(page), all,
                         MonoRaster(static_cast<uint32_t>(width), static_cast<uint32_t>(height)),
                         dpiX, dpiY);
    }
    const uint32_t w = ink->x1 - ink->x0;
    const uint32_t h = ink->y1 - ink->y0;
    MonoRaster trimmed(w, h, MonoRaster::ToBeWritten{});
    for (uint32_t y = 0; y < h; ++y) {
      CopyDots(region.raster.row(ink->y0 + y), region.raster.stride(), ink->x0, trimmed.row(y), w);
    }
    // Derived from the rounded dot count and not from the resolution, since the page was stretched
    // to exactly that many dots.
    const double mmPerDotX = size.widthMm / static_cast<double>(width);
    const double mmPerDotY = size.heightMm / static_cast<double>(height);
    // The ink box counts from the corner of the drawn region: with region.x0 = 100 and ink->x0 =
    // 20 the artwork starts at dot 120 of the page.
    const PageRect artwork{(region.x0 + ink->x0) * mmPerDotX, (region.y0 + ink->y0) * mmPerDotY,
                           w * mmPerDotX, h * mmPerDotY};
    return TrimmedPlot(std::move(page), artwork, std::move(trimmed), dpiX, dpiY);
  } catch (const std::bad_alloc&) {
    // Only lack of memory becomes a status; other exceptions from drawing pass on to the caller.
    status = PictureStatus::NoMemory;
    return std::nullopt;
  }
}

MonoRaster TrimmedPlot::draw(uint32_t width, uint32_t height) const {
  // At the size already drawn, a copy of the kept raster saves drawing the page again.
  if (width == drawn_.width() && height == drawn_.height()) return drawn_;
  return page_->draw(artwork_, width, height);
}

}  // namespace pcb
