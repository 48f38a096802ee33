#include "plot/tile_drawing.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "plot/black_decision.h"
#include "raster/bit_words.h"
#include "base/large_block.h"
#include "base/parallel.h"

namespace pcb {
namespace {

// Tiles of 2048 dots × 128 rows (1 MiB of colour), whose drawing and packing stay in a core's
// caches. Measured on the
// dense board at 1200 dpi, larger tiles and tiles of whole rows were up to twice as slow.
constexpr uint32_t kTileWidth = 2048;
constexpr std::size_t kTileBytes = std::size_t{1} << 20;
constexpr uint32_t kFewestTileRows = 16;
// Each worker interprets the page once more for its own recording; beyond a handful they
// wait on each other in the memory manager more than they gain (on the dense board, 4 to 6
// were fastest of 15 idle cores, 3 to 4 of 15 busy ones).
constexpr std::size_t kMostWorkers = 4;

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
// worker, and each tile then replays the recording, clipped to the tile. Replayed at whole-dot
// offsets, the coordinates are those of drawing the page straight into the tile.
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

// The recording copied into the tile: with the operator SOURCE cairo clears the tile and replays
// the recorded commands that reach it straight into it, without an image of its own between.
void ReplayTile(cairo_surface_t* recording, cairo_surface_t* tile, uint32_t x0, uint32_t y0) {
  cairo_surface_mark_dirty(tile);  // packing read it since
  std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(tile));
  if (cairo_status(cr.get()) == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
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

// A premultiplied ARGB pixel over the page's white, as 0x00RRGGBB: each channel c + 255 − alpha.
inline uint32_t OverWhite(uint32_t argb) {
  const uint32_t clear = 255 - (argb >> 24);
  return (argb & 0xFFFFFFu) + clear * 0x010101u;
}

// Eight dots of the tile as one byte of the raster, the leftmost in the top bit.
uint8_t PackEight(const uint32_t* px, uint32_t n, BlackDecision& decision) {
  uint8_t byte = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (decision.isBlack(OverWhite(px[i]))) byte |= static_cast<uint8_t>(0x80u >> i);
  }
  return byte;
}

void PackTile(const uint8_t* pixels, std::size_t pixelStride, uint32_t columns, uint32_t rows,
              uint32_t x0, uint32_t y0, BlackDecision& decision, MonoRaster& out) {
  // Plots are mostly blank, white and pure black: eight dots of one of those are told at once,
  // two pixels to a word, and only mixed or other colours ask the decision dot by dot.
  constexpr uint64_t kOpaqueBlack = 0xFF000000FF000000u;
  const uint8_t whiteByte = decision.isBlack(0xFFFFFFu) ? 0xFF : 0;
  const uint8_t blackByte = decision.isBlack(0) ? 0xFF : 0;
  const uint32_t wholeBytes = columns / 8;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* line = pixels + r * pixelStride;
    uint8_t* row = out.row(y0 + r) + x0 / 8;
    for (uint32_t j = 0; j < wholeBytes; ++j) {
      uint64_t w[4];
      std::memcpy(w, line + 32 * std::size_t{j}, sizeof w);
      const uint64_t any = w[0] | w[1] | w[2] | w[3];
      const uint64_t all = w[0] & w[1] & w[2] & w[3];
      if (any == 0 || all == ~uint64_t{0}) {
        row[j] = whiteByte;  // blank or opaque white
      } else if (w[0] == kOpaqueBlack && w[1] == kOpaqueBlack && w[2] == kOpaqueBlack &&
                 w[3] == kOpaqueBlack) {
        row[j] = blackByte;
      } else {
        row[j] = PackEight(reinterpret_cast<const uint32_t*>(line) + 8 * j, 8, decision);
      }
    }
    if (columns % 8 != 0) {
      row[wholeBytes] = PackEight(reinterpret_cast<const uint32_t*>(line) + 8 * wholeBytes,
                                  columns % 8, decision);
    }
  }
}

DrawnRegion DrawRegion(const PageDrawerSource& source, const PageRect& rect, uint32_t width,
                       uint32_t height, BlackRule rule, Reach reach) {
  if (width == 0 || height == 0) return {MonoRaster(width, height), 0, 0};
  const uint32_t tileWidth = std::min(width, kTileWidth);
  const uint32_t tileRows = static_cast<uint32_t>(std::clamp<std::size_t>(
      kTileBytes / (std::size_t{tileWidth} * 4), kFewestTileRows, height));
  const std::size_t mostTiles =
      std::size_t{(height + tileRows - 1) / tileRows} * ((width + tileWidth - 1) / tileWidth);
  const std::size_t workers = std::min({ThreadCount(), mostTiles, kMostWorkers});

  // The first worker to have recorded the page sizes the region by what is drawn (all
  // recordings are alike); the others wait only for that, and each goes on with tiles as soon
  // as its own recording is done.
  struct Plan {
    DrawnRegion region;
    bool blank = true;
    uint32_t inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0;
    uint32_t tileColumns = 0;
    std::size_t tiles = 0;
  };
  Plan plan;
  std::once_flag planned;
  const auto makePlan = [&](cairo_surface_t* recording) {
    double inkX = 0, inkY = 0, inkWidth = 0, inkHeight = 0;
    cairo_recording_surface_ink_extents(recording, &inkX, &inkY, &inkWidth, &inkHeight);
    const auto clampTo = [](double v, uint32_t limit) {
      return static_cast<uint32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    plan.blank = !(inkWidth > 0 && inkHeight > 0);
    if (!plan.blank) {
      plan.inkX0 = clampTo(std::floor(inkX), width);
      plan.inkY0 = clampTo(std::floor(inkY), height);
      plan.inkX1 = clampTo(std::ceil(inkX + inkWidth), width);
      plan.inkY1 = clampTo(std::ceil(inkY + inkHeight), height);
      plan.blank = plan.inkX1 <= plan.inkX0 || plan.inkY1 <= plan.inkY0;
    }
    if (reach == Reach::Ink && plan.blank) {
      plan.region = {MonoRaster(width, height), 0, 0};  // white, with no tile to draw
      return;
    }
    const bool inkOnly = reach == Reach::Ink;
    plan.region = {MonoRaster(inkOnly ? plan.inkX1 - plan.inkX0 : width,
                              inkOnly ? plan.inkY1 - plan.inkY0 : height,
                              MonoRaster::ToBeWritten{}),
                   inkOnly ? plan.inkX0 : 0, inkOnly ? plan.inkY0 : 0};
    const MonoRaster& out = plan.region.raster;
    plan.tileColumns = (out.width() + tileWidth - 1) / tileWidth;
    plan.tiles = std::size_t{(out.height() + tileRows - 1) / tileRows} * plan.tileColumns;
  };
  // Tiles are handed out as they are asked for: dense parts of a board take longer to draw.
  std::atomic<std::size_t> next{0};
  ParallelForEachPinned(workers, [&](std::size_t) {
    const std::unique_ptr<cairo_surface_t, SurfaceDeleter> recording =
        RecordPage(*source.open(), rect, width, height);
    std::call_once(planned, makePlan, recording.get());
    MonoRaster& out = plan.region.raster;
    BlackDecision decision(rule);
    // The tile's memory from the large blocks: a block an earlier stage gave back costs no
    // page faults.
    const int pixelStrideBytes =
        cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(tileWidth));
    const std::size_t pixelStride = static_cast<std::size_t>(pixelStrideBytes);
    ByteBlock tileBytes = ScratchBlock(pixelStride * tileRows);
    uint8_t* pixels = tileBytes.data();
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create_for_data(
        pixels, CAIRO_FORMAT_ARGB32, static_cast<int>(tileWidth), static_cast<int>(tileRows),
        pixelStrideBytes));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
    for (std::size_t t = next.fetch_add(1); t < plan.tiles; t = next.fetch_add(1)) {
      // The tile's place in the region and on the drawing.
      const uint32_t x0 = static_cast<uint32_t>(t % plan.tileColumns) * tileWidth;
      const uint32_t y0 = static_cast<uint32_t>(t / plan.tileColumns) * tileRows;
      const uint32_t columns = std::min(tileWidth, out.width() - x0);
      const uint32_t rows = std::min(tileRows, out.height() - y0);
      const uint32_t pageX = plan.region.x0 + x0;
      const uint32_t pageY = plan.region.y0 + y0;
      if (plan.blank || pageX >= plan.inkX1 || pageX + columns <= plan.inkX0 ||
          pageY >= plan.inkY1 || pageY + rows <= plan.inkY0) {
        WhiteTile(columns, rows, x0, y0, out);  // nothing recorded reaches it
        continue;
      }
      ReplayTile(recording.get(), surface.get(), pageX, pageY);
      PackTile(pixels, pixelStride, columns, rows, x0, y0, decision, out);
    }
  });
  return std::move(plan.region);
}

}  // namespace pcb
