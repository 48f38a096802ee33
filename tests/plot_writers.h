#pragma once
// PDF and SVG files written in the tests with cairo's own PDF and SVG surfaces, so that the
// readers meet the forms a real writer produces.

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace pcb::test {

using PageDrawing = std::function<void(cairo_t*)>;

inline cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// One page per drawing, each widthPt × heightPt points, the origin at the top left.
inline std::vector<uint8_t> WritePdf(double widthPt, double heightPt,
                                     const std::vector<PageDrawing>& pages) {
  std::vector<uint8_t> bytes;
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(&AppendBytes, &bytes, widthPt, heightPt);
  cairo_t* cr = cairo_create(surface);
  for (const PageDrawing& page : pages) {
    cairo_save(cr);
    page(cr);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return bytes;
}

// widthPt × heightPt points, the document's width and height written in `unit`.
inline std::vector<uint8_t> WriteSvg(double widthPt, double heightPt, cairo_svg_unit_t unit,
                                     const PageDrawing& drawing) {
  std::vector<uint8_t> bytes;
  cairo_surface_t* surface =
      cairo_svg_surface_create_for_stream(&AppendBytes, &bytes, widthPt, heightPt);
  cairo_svg_surface_set_document_unit(surface, unit);
  cairo_t* cr = cairo_create(surface);
  drawing(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return bytes;
}

}  // namespace pcb::test
