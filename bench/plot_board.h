#pragma once
// A dense board plotted as a design tool plots it for printing: 312 × 107 mm of copper in the
// middle of an A3 page, about 6400 objects (tracks, pads with holes, vias, filled zones), as a
// PDF or SVG written by cairo. The same seed gives the same board.

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace pcb::bench {

inline constexpr double kA3WidthMm = 420;
inline constexpr double kA3HeightMm = 297;
inline constexpr double kBoardWidthMm = 312;
inline constexpr double kBoardHeightMm = 107;

// In page millimetres.
inline void DrawDenseBoard(cairo_t* cr) {
  std::mt19937 rng(20270104);
  std::uniform_real_distribution<double> across(0, kBoardWidthMm);
  std::uniform_real_distribution<double> down(0, kBoardHeightMm);
  std::uniform_real_distribution<double> step(-8, 8);
  cairo_translate(cr, (kA3WidthMm - kBoardWidthMm) / 2, (kA3HeightMm - kBoardHeightMm) / 2);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The board's corners, so that its box is the whole board.
  for (const double x : {0.0, kBoardWidthMm - 1}) {
    for (const double y : {0.0, kBoardHeightMm - 1}) {
      cairo_rectangle(cr, x, y, 1, 1);
    }
  }
  cairo_fill(cr);
  // Zones: 12 filled polygons of 160 corners each.
  for (int z = 0; z < 12; ++z) {
    const double cx = across(rng);
    const double cy = down(rng);
    for (int i = 0; i < 160; ++i) {
      const double a = 2 * M_PI * i / 160;
      const double r = 9 + 3 * std::sin(5 * a) + step(rng) / 8;
      const double x = std::clamp(cx + r * std::cos(a), 0.0, kBoardWidthMm);
      const double y = std::clamp(cy + r * std::sin(a), 0.0, kBoardHeightMm);
      i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  // Tracks: 2400 polylines of three segments, 0.25 mm, round ends.
  cairo_set_line_width(cr, 0.25);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (int t = 0; t < 2400; ++t) {
    double x = across(rng);
    double y = down(rng);
    cairo_move_to(cr, x, y);
    for (int s = 0; s < 3; ++s) {
      x = std::clamp(x + step(rng), 0.0, kBoardWidthMm);
      y = std::clamp(y + (s == 1 ? step(rng) : 0), 0.0, kBoardHeightMm);
      cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
  }
  // Pads: 3000, rectangles and round ones, each round one with its hole in white.
  for (int p = 0; p < 3000; ++p) {
    const double x = across(rng);
    const double y = down(rng);
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (p % 2 == 0) {
      cairo_rectangle(cr, x - 0.75, y - 0.3, 1.5, 0.6);
      cairo_fill(cr);
    } else {
      cairo_arc(cr, x, y, 0.8, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_arc(cr, x, y, 0.4, 0, 2 * M_PI);
      cairo_fill(cr);
    }
  }
  // Vias: 1000 rings.
  for (int v = 0; v < 1000; ++v) {
    const double x = across(rng);
    const double y = down(rng);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_arc(cr, x, y, 0.45, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, x, y, 0.2, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

inline cairo_status_t AppendPlotBytes(void* closure, const unsigned char* data,
                                      unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// The board on an A3 landscape page, as PDF (svg false) or SVG in millimetres.
inline std::vector<uint8_t> WriteDenseBoard(bool svg) {
  constexpr double kPtPerMm = 72 / 25.4;
  std::vector<uint8_t> bytes;
  cairo_surface_t* surface =
      svg ? cairo_svg_surface_create_for_stream(&AppendPlotBytes, &bytes, kA3WidthMm * kPtPerMm,
                                                kA3HeightMm * kPtPerMm)
          : cairo_pdf_surface_create_for_stream(&AppendPlotBytes, &bytes, kA3WidthMm * kPtPerMm,
                                                kA3HeightMm * kPtPerMm);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kPtPerMm, kPtPerMm);
  DrawDenseBoard(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return bytes;
}

}  // namespace pcb::bench
