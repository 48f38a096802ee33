#include "plot/band_drawing.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

#include "plot/black_decision.h"
#include "raster/bit_words.h"
#include "raster/parallel.h"

namespace pcb {
namespace {

// About this much colour image per thread: large enough that drawing the whole page once more
// for each band stays a small part of the time, small enough for the caches and for many cores.
constexpr std::size_t kBandBytes = std::size_t{8} << 20;
constexpr uint32_t kFewestBandRows = 16;
// cairo's images are at most 32767 pixels wide; wider drawings are cut into columns too, of
// whole 64-dot words so that each packs into its own words of the rows.
constexpr uint32_t kMaxTileWidth = 32767 / 64 * 64;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct FontOptionsDeleter {
  void operator()(cairo_font_options_t* f) const { cairo_font_options_destroy(f); }
};

// The page's drawing recorded once, at the target dots: the library interprets the page once per
// thread, and each tile then replays only what falls into it (cairo keeps a recording's
// commands in a tree of their boxes). Replayed at whole-dot offsets, the coordinates are those
// of drawing the page straight into the tile.
std::unique_ptr<cairo_surface_t, SurfaceDeleter> RecordPage(PageDrawer& drawer,
                                                             const PageRect& rect, uint32_t width,
                                                             uint32_t height) {
  const cairo_rectangle_t extents{0, 0, static_cast<double>(width), static_cast<double>(height)};
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> recording(
      cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
  std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(recording.get()));
  if (cairo_status(cr.get()) == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  // Without anti-aliasing cairo samples each dot at its centre, for paths and glyphs alike.
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  std::unique_ptr<cairo_font_options_t, FontOptionsDeleter> fonts(cairo_font_options_create());
  cairo_font_options_set_antialias(fonts.get(), CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(fonts.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fonts.get(), CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr.get(), fonts.get());
  cairo_scale(cr.get(), width / rect.widthMm, height / rect.heightMm);
  cairo_translate(cr.get(), -rect.xMm, -rect.yMm);
  drawer.draw(cr.get());
  if (cairo_status(cr.get()) == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  return recording;
}

void ReplayTile(cairo_surface_t* recording, cairo_surface_t* tile, uint32_t x0, uint32_t y0) {
  std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(tile));
  if (cairo_status(cr.get()) == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_set_source_surface(cr.get(), recording, -static_cast<double>(x0),
                           -static_cast<double>(y0));
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
  cairo_paint(cr.get());
  if (cairo_status(cr.get()) == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  cairo_surface_flush(tile);
}

void WhiteTile(uint32_t columns, uint32_t rows, uint32_t x0, uint32_t y0, MonoRaster& out) {
  const std::size_t bytes = std::min<std::size_t>((columns + 7) / 8, out.stride() - x0 / 8);
  for (uint32_t r = 0; r < rows; ++r) std::memset(out.row(y0 + r) + x0 / 8, 0, bytes);
}

}  // namespace

void PackTile(const uint8_t* pixels, std::size_t pixelStride, uint32_t columns, uint32_t rows,
              uint32_t x0, uint32_t y0, BlackDecision& decision, MonoRaster& out) {
  const std::size_t stride = out.stride();
  const uint64_t whiteBits = decision.isBlack(0xFFFFFFu) ? ~uint64_t{0} : 0;
  const uint64_t blackBits = decision.isBlack(0) ? ~uint64_t{0} : 0;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint32_t* px = reinterpret_cast<const uint32_t*>(pixels + r * pixelStride);
    uint8_t* row = out.row(y0 + r) + x0 / 8;
    const std::size_t bytes = stride - x0 / 8;
    for (uint32_t x = 0; x < columns; x += 64) {
      const uint32_t n = std::min<uint32_t>(64, columns - x);
      // Plots are mostly white and pure black: those two are told apart without a branch,
      // and only the dots of other colours ask the decision.
      uint64_t white = 0;
      uint64_t black = 0;
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t colour = px[x + i] & 0xFFFFFFu;
        white |= uint64_t{colour == 0xFFFFFFu} << (63 - i);
        black |= uint64_t{colour == 0} << (63 - i);
      }
      uint64_t word = (white & whiteBits) | (black & blackBits);
      for (uint64_t other = ~(white | black) & ValidBitsFrom(0, n); other != 0;) {
        const uint64_t bit = uint64_t{1} << (63 - std::countl_zero(other));
        other &= ~bit;
        if (decision.isBlack(px[x + 63 - std::countr_zero(bit)] & 0xFFFFFFu)) word |= bit;
      }
      StoreWordBEWithin(row + x / 8, word, std::min<std::size_t>(8, bytes - x / 8));
    }
  }
}

MonoRaster DrawRegion(const PageDrawerSource& source, const PageRect& rect, uint32_t width,
                      uint32_t height, BlackRule rule) {
  MonoRaster out(width, height, MonoRaster::ToBeWritten{});
  if (width == 0 || height == 0) return out;
  const uint32_t tileWidth = std::min(width, kMaxTileWidth);
  const uint32_t tileColumns = (width + tileWidth - 1) / tileWidth;
  const uint32_t tileRows = static_cast<uint32_t>(std::clamp<std::size_t>(
      kBandBytes / (std::size_t{tileWidth} * 4), kFewestBandRows, height));
  const std::size_t tiles = std::size_t{(height + tileRows - 1) / tileRows} * tileColumns;
  const std::size_t workers = std::min(ThreadCount(), tiles);
  // Tiles are handed out as they are asked for: dense parts of a board take longer to draw.
  std::atomic<std::size_t> next{0};
  ParallelForEachPinned(workers, [&](std::size_t) {
    const std::unique_ptr<cairo_surface_t, SurfaceDeleter> recording =
        RecordPage(*source.open(), rect, width, height);
    // Tiles outside the recorded ink stay white without being drawn.
    double inkX = 0, inkY = 0, inkWidth = 0, inkHeight = 0;
    cairo_recording_surface_ink_extents(recording.get(), &inkX, &inkY, &inkWidth, &inkHeight);
    BlackDecision decision(rule);
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, static_cast<int>(tileWidth), static_cast<int>(tileRows)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
    const uint8_t* pixels = cairo_image_surface_get_data(surface.get());
    const std::size_t pixelStride =
        static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
    for (std::size_t t = next.fetch_add(1); t < tiles; t = next.fetch_add(1)) {
      const uint32_t x0 = static_cast<uint32_t>(t % tileColumns) * tileWidth;
      const uint32_t y0 = static_cast<uint32_t>(t / tileColumns) * tileRows;
      const uint32_t columns = std::min(tileWidth, width - x0);
      const uint32_t rows = std::min(tileRows, height - y0);
      if (inkWidth <= 0 || inkHeight <= 0 || inkX >= x0 + columns || inkX + inkWidth <= x0 ||
          inkY >= y0 + rows || inkY + inkHeight <= y0) {
        WhiteTile(columns, rows, x0, y0, out);
        continue;
      }
      ReplayTile(recording.get(), surface.get(), x0, y0);
      PackTile(pixels, pixelStride, columns, rows, x0, y0, decision, out);
    }
  });
  return out;
}

}  // namespace pcb
