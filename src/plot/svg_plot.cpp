#include "plot/svg_plot.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "plot/tile_drawing.h"
#include "plot/page_drawing.h"
#include "plot/outside_references.h"

namespace pcb {
namespace {

// CSS pixels, in which librsvg states sizes without a physical unit.
constexpr double kPixelsPerInch = 96;
constexpr double kMmPerPixel = 25.4 / kPixelsPerInch;
// librsvg leaves cairo's anti-aliasing setting aside; these rules of the document's own kind
// turn it off for every shape and text, over what the document says. Parts made fully
// transparent are left out: design tools put their texts so, for searching, at font sizes of
// millions of units that the font library refuses, which would stop the whole drawing.
constexpr std::string_view kCrispEdges =
    "* { shape-rendering: crispEdges !important; text-rendering: optimizeSpeed !important; }\n"
    "[opacity=\"0\"] { display: none !important; }";

template <typename T>
struct GObjectDeleter {
  void operator()(T* p) const { g_object_unref(p); }
};
using Handle = std::unique_ptr<RsvgHandle, GObjectDeleter<RsvgHandle>>;
using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// The document from memory, with no base file: librsvg then resolves no reference outside it.
// librsvg's limits on the document's size and depth stay on.
Handle OpenHandle(const Bytes& bytes) {
  GBytes* data = g_bytes_new_static(bytes->data(), bytes->size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  g_bytes_unref(data);
  GError* error = nullptr;
  Handle handle(rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE,
                                                 nullptr, &error));
  g_object_unref(stream);
  if (error != nullptr) g_error_free(error);
  if (!handle) return handle;
  rsvg_handle_set_dpi(handle.get(), kPixelsPerInch);
  error = nullptr;
  if (!rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(kCrispEdges.data()),
                                  kCrispEdges.size(), &error)) {
    if (error != nullptr) g_error_free(error);
    return nullptr;
  }
  return handle;
}

class SvgDrawer final : public PageDrawer {
 public:
  SvgDrawer(Bytes bytes, Handle handle, DrawingBox size)
      : bytes_(std::move(bytes)), handle_(std::move(handle)), size_(size) {}

  void draw(cairo_t* cr) override {
    // The document fills the page of its own size in millimetres; the scale of the context
    // takes it to the dots, in each direction by its own factor.
    const RsvgRectangle viewport{0, 0, size_.widthMm, size_.heightMm};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(handle_.get(), cr, &viewport, &error)) {
      if (error != nullptr) g_error_free(error);
      throw std::runtime_error("librsvg cannot draw the document");
    }
  }

 private:
  Bytes bytes_;
  Handle handle_;
  DrawingBox size_;
};

class SvgSource final : public PageDrawerSource {
 public:
  SvgSource(Bytes bytes, DrawingBox size) : bytes_(std::move(bytes)), size_(size) {}

  std::unique_ptr<PageDrawer> open() const override {
    Handle handle = OpenHandle(bytes_);
    if (!handle) throw std::runtime_error("librsvg cannot open the document again");
    return std::make_unique<SvgDrawer>(bytes_, std::move(handle), size_);
  }

 private:
  Bytes bytes_;
  DrawingBox size_;
};

std::string Named(std::string_view fileName) {
  return "SVG-Datei " + std::string(fileName);
}

// Millimetres of a physical length; nothing for px, font-relative units and percentages.
std::optional<double> PhysicalMm(const RsvgLength& length) {
  switch (length.unit) {
    case RSVG_UNIT_MM: return length.length;
    case RSVG_UNIT_CM: return length.length * 10;
    case RSVG_UNIT_IN: return length.length * 25.4;
    case RSVG_UNIT_PT: return length.length * 25.4 / 72;
    case RSVG_UNIT_PC: return length.length * 25.4 / 6;
    default: return std::nullopt;
  }
}

}  // namespace

PlotOpen OpenSvgPlot(std::span<const uint8_t> bytes, std::string_view fileName,
                     const PlotOptions& options) {
  PlotOpen result;
  if (options.page != 1) {
    result.error = Named(fileName) + ": " + NoSuchPageMessage(options.page, 1);
    return result;
  }
  if (const std::optional<std::string> outside = FindOutsideReference(bytes)) {
    result.error = Named(fileName) + " verweist auf etwas außerhalb der Datei (" + *outside +
                   "); gelesen werden nur SVG-Dateien, die alles in sich tragen";
    return result;
  }
  const Bytes shared = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
  Handle handle = OpenHandle(shared);
  if (!handle) {
    result.error = Named(fileName) + " ist beschädigt oder kein lesbares SVG";
    return result;
  }
  gboolean hasWidth = FALSE;
  gboolean hasHeight = FALSE;
  gboolean hasViewBox = FALSE;
  RsvgLength width{};
  RsvgLength height{};
  RsvgRectangle viewBox{};
  rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &width, &hasHeight, &height,
                                       &hasViewBox, &viewBox);
  const std::optional<double> widthMm = hasWidth ? PhysicalMm(width) : std::nullopt;
  const std::optional<double> heightMm = hasHeight ? PhysicalMm(height) : std::nullopt;
  DrawingBox size;
  gdouble widthPx = 0;
  gdouble heightPx = 0;
  if (widthMm && heightMm) {
    size = {*widthMm, *heightMm};
  } else if (rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &widthPx, &heightPx)) {
    // px or a mix with font-relative units, resolved by librsvg at 96 px per inch.
    size = {widthPx * kMmPerPixel, heightPx * kMmPerPixel};
    result.hints.push_back("Hinweis: " + Named(fileName) +
                           " gibt ihre Größe nicht in mm, cm, in oder pt an; gelesen mit 96 px "
                           "je Zoll");
  } else if (hasViewBox) {
    size = {viewBox.width * kMmPerPixel, viewBox.height * kMmPerPixel};
    result.hints.push_back("Hinweis: " + Named(fileName) +
                           " gibt keine Größe an, nur ihre viewBox; gelesen mit 96 px je Zoll");
  }
  if (!(size.widthMm > 0) || !(size.heightMm > 0) || !std::isfinite(size.widthMm) ||
      !std::isfinite(size.heightMm)) {
    result.error = Named(fileName) + " hat keine Größe (width, height oder viewBox)";
    result.hints.clear();
    return result;
  }
  if (size.widthMm > kMostPageSideMm || size.heightMm > kMostPageSideMm) {
    result.error = PageTooLargeMessage(Named(fileName));
    result.hints.clear();
    return result;
  }
  result.page = std::make_shared<const DrawnPage>(std::make_shared<const SvgSource>(shared, size),
                                                 size, options.rule);
  return result;
}

}  // namespace pcb
