// A dense board's front copper drawn at the printer's dots: 312 × 107 mm at 1200 dpi
// (14740 × 5055 dots), about 6400 objects (tracks, pads of each kind, filled regions with
// arcs), generated at random with a fixed seed. Reading the Gerber text and drawing it, on
// one thread (/threads:1) and on all (/threads:0); and the same shapes drawn by cairo with
// anti-aliasing off, the other way considered for drawing by the dot-centre rule.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "vector/board_drawing.h"
#include "vector/gerber_reader.h"

namespace {

// Measures the same set of random shapes by two routes. The shapes are made once in millimetres
// with y pointing up; one route turns them into Gerber text that the project's reader parses and
// its drawing code rasterises, the other hands them straight to cairo. Shapes and text are held in
// function-local statics that each benchmark fetches before its loop, so generating them is not
// timed. A change to a shape's geometry has to be made in both the Gerber writer and the cairo
// switch, or the two timings no longer compare like with like.
constexpr double kWidthMm = 312, kHeightMm = 107, kDotsPerMm = 1200 / 25.4;
// The board size times kDotsPerMm, rounded down: 312 mm gives 14740.2 dots and 107 mm gives
// 5055.1. These do not follow by themselves when the millimetres change.
constexpr uint32_t kWidth = 14740, kHeight = 5055;

enum class Kind { Track, RoundPad, RectPad, OvalPad, Region };

struct Shape {
  Kind kind;
  // Tracks keep their end points here and their width in size. Pads keep their centre in x0, y0,
  // with size across and size2 up; a round pad uses size alone, as its diameter. Regions keep two
  // opposite corners and no size.
  double x0, y0, x1, y1, size, size2;
};

std::vector<Shape> GenerateShapes() {
  // All draws come from this one generator in sequence, so an added, removed or reordered draw
  // changes every later shape and makes earlier timings incomparable.
  std::mt19937 rng(20270104);
  std::uniform_real_distribution<double> x(2, kWidthMm - 2), y(2, kHeightMm - 2), unit(0, 1);
  std::vector<Shape> shapes;
  // The board's outline as a thin track round its edge fixes the box.
  const double edge[5][2] = {{0.05, 0.05},
                             {kWidthMm - 0.05, 0.05},
                             {kWidthMm - 0.05, kHeightMm - 0.05},
                             {0.05, kHeightMm - 0.05},
                             {0.05, 0.05}};
  for (int i = 0; i < 4; ++i)
    shapes.push_back({Kind::Track, edge[i][0], edge[i][1], edge[i + 1][0], edge[i + 1][1], 0.1, 0});
  for (int i = 0; i < 4000; ++i) {  // tracks of 0.2 to 0.5 mm, along the axes and at 45°
    const double ax = x(rng), ay = y(rng), len = 1 + 15 * unit(rng);
    const int dir = static_cast<int>(unit(rng) * 4);
    const double dx[4] = {1, 0, 0.7071, 0.7071}, dy[4] = {0, 1, 0.7071, -0.7071};
    // Each coordinate is clamped separately, so a diagonal cut off at the border changes its
    // angle: from (305, 50) with length 10 it ends at (311, 57.07), not on the 45° line.
    shapes.push_back({Kind::Track, ax, ay, std::clamp(ax + len * dx[dir], 1.0, kWidthMm - 1),
                      std::clamp(ay + len * dy[dir], 1.0, kHeightMm - 1), 0.2 + 0.3 * unit(rng),
                      0});
  }
  for (int i = 0; i < 2300; ++i) {
    const double px = x(rng), py = y(rng), s = 0.6 + 1.6 * unit(rng);
    const Kind k = i % 3 == 0 ? Kind::RoundPad : (i % 3 == 1 ? Kind::RectPad : Kind::OvalPad);
    shapes.push_back({k, px, py, px, py, s, s * (0.5 + unit(rng))});
  }
  for (int i = 0; i < 100; ++i) {  // zone fills: rectangles with a rounded end
    const double rx = x(rng) * 0.9, ry = y(rng) * 0.8, w = 3 + 25 * unit(rng),
                 h = 2 + 15 * unit(rng);
    shapes.push_back({Kind::Region, rx, ry, std::min(rx + w, kWidthMm - 1),
                      std::min(ry + h, kHeightMm - 1), 0, 0});
  }
  return shapes;
}

// Whole millionths of a millimetre, matching the six decimals declared by %FSLAX46Y46: 0.05 mm
// becomes 50000.
std::string Coordinate(double mm) { return std::to_string(std::llround(mm * 1e6)); }

// Appended piece by piece: gcc warns of a false overlap in sums of string literals.
void Add(std::string& out, std::initializer_list<std::string_view> pieces) {
  // The views may point into temporary strings built in the call, which live until the calling
  // statement ends; they must not be kept beyond it.
  for (std::string_view p : pieces) out += p;
}

std::string GerberOf(const std::vector<Shape>& shapes) {
  std::string g = "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\nG01*\nG75*\n";
  // Aperture numbers start at 10, the lowest that Gerber allows. Each shape takes a number, so
  // every track and pad has an aperture of its own; regions use one up without defining it.
  int next = 10;
  // Definitions go to g and drawing commands to body, so that after joining, every aperture is
  // defined before it is selected.
  std::string body;
  for (const Shape& s : shapes) {
    const std::string d = std::to_string(next++);
    const std::string x0 = Coordinate(s.x0), y0 = Coordinate(s.y0), x1 = Coordinate(s.x1),
                      y1 = Coordinate(s.y1);
    switch (s.kind) {
      case Kind::Track:
        Add(g, {"%ADD", d, "C,", std::to_string(s.size), "*%\n"});
        Add(body, {"D", d, "*\nX", x0, "Y", y0, "D02*\nX", x1, "Y", y1, "D01*\n"});
        break;
      case Kind::RoundPad:
        Add(g, {"%ADD", d, "C,", std::to_string(s.size), "*%\n"});
        Add(body, {"D", d, "*\nX", x0, "Y", y0, "D03*\n"});
        break;
      case Kind::RectPad:
      case Kind::OvalPad:
        Add(g, {"%ADD", d, s.kind == Kind::RectPad ? "R," : "O,", std::to_string(s.size), "X",
                std::to_string(s.size2), "*%\n"});
        Add(body, {"D", d, "*\nX", x0, "Y", y0, "D03*\n"});
        break;
      case Kind::Region: {
        const double r = std::min(s.x1 - s.x0, s.y1 - s.y0) / 2;
        const std::string xr = Coordinate(s.x1 - r);
        // The closing G01 returns to straight lines; without it the mode would stay at G03 and the
        // tracks or edges that follow would be read as arcs. For a region 10 wide and 4 high, r is
        // 2 and the arc's centre lies 2 above its start.
        Add(body, {"G36*\nX", x0,  "Y", y0,    "D02*\nX",     xr,           "Y", y0,  "D01*\nG03X",
                   xr,        "Y", y1,  "I0J", Coordinate(r), "D01*\nG01X", x0,  "Y", y1,
                   "D01*\nX", x0,  "Y", y0,    "D01*\nG37*\n"});
        break;
      }
    }
  }
  return g + body + "M02*\n";
}

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = GenerateShapes();
  return shapes;
}

const std::string& Board() {
  static const std::string text = GerberOf(Shapes());
  return text;
}

void BM_GerberReadAndDraw(benchmark::State& state) {
  const std::string& text = Board();
  auto run = [&] {
    pcb::BoardDrawing board(pcb::ReadGerber(text, "board.gbr"), nullptr, nullptr, {});
    pcb::MonoRaster r = board.draw(kWidth, kHeight);
    benchmark::DoNotOptimize(r.data());
  };
  for (auto _ : state) {
    if (state.range(0) == 1) {
      pcb::RunOnOneThread(run);
    } else {
      run();
    }
  }
  // Parsed once more after the loop, so that counting adds nothing to the measured time.
  state.counters["objects"] =
      static_cast<double>(pcb::ReadGerber(text, "board.gbr").objects.size());
}
// Wall time is needed because the default CPU time covers the main thread only and would miss work
// done on others.
BENCHMARK(BM_GerberReadAndDraw)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_GerberReadOnly(benchmark::State& state) {
  const std::string& text = Board();
  for (auto _ : state) benchmark::DoNotOptimize(pcb::ReadGerber(text, "board.gbr").objects.data());
}
BENCHMARK(BM_GerberReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// cairo on an A1 surface with anti-aliasing off, the same shapes, one thread (cairo's image
// surface draws on the calling thread).
void BM_CairoDrawSameShapes(benchmark::State& state) {
  const std::vector<Shape>& shapes = Shapes();
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A1, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // In device dots, so curves are flattened to within a twentieth of a dot.
    cairo_set_tolerance(cr, 0.05);
    // Together with the negative y scale this puts the origin at the bottom left: y = 10 mm lands
    // at 5055 - 472.4 = 4582.6 dots from the top. The translation must come first, as it is given
    // in dots.
    cairo_translate(cr, 0, kHeight);
    cairo_scale(cr, kDotsPerMm, -kDotsPerMm);
    for (const Shape& s : shapes) {
      switch (s.kind) {
        case Kind::Track:
          cairo_set_line_width(cr, s.size);
          cairo_move_to(cr, s.x0, s.y0);
          cairo_line_to(cr, s.x1, s.y1);
          cairo_stroke(cr);
          break;
        case Kind::RoundPad:
          cairo_arc(cr, s.x0, s.y0, s.size / 2, 0, 2 * M_PI);
          cairo_fill(cr);
          break;
        case Kind::RectPad:
          cairo_rectangle(cr, s.x0 - s.size / 2, s.y0 - s.size2 / 2, s.size, s.size2);
          cairo_fill(cr);
          break;
        case Kind::OvalPad: {
          // The oval is a round-capped stroke along its longer side. For 2 by 1.2 mm, r is 0.6 and
          // hx 0.4, hy 0: a line of 0.8 plus a cap of 0.6 at each end makes 2.
          const double r = std::min(s.size, s.size2) / 2;
          cairo_set_line_width(cr, 2 * r);
          const double hx = s.size / 2 - r, hy = s.size2 / 2 - r;
          cairo_move_to(cr, s.x0 - hx, s.y0 - hy);
          cairo_line_to(cr, s.x0 + hx, s.y0 + hy);
          cairo_stroke(cr);
          break;
        }
        case Kind::Region: {
          const double r = std::min(s.x1 - s.x0, s.y1 - s.y0) / 2;
          cairo_move_to(cr, s.x0, s.y0);
          cairo_line_to(cr, s.x1 - r, s.y0);
          // Starts at the current point (x1 - r, y0), so no extra edge appears, and runs through
          // the right side towards larger y, the same turn as G03 in the Gerber text.
          cairo_arc(cr, s.x1 - r, s.y0 + r, r, -M_PI / 2, M_PI / 2);
          cairo_line_to(cr, s.x0, s.y1);
          cairo_close_path(cr);
          cairo_fill(cr);
          break;
        }
      }
    }
    // Cairo requires a flush before the pixels are read directly, and it keeps pending drawing
    // inside the timed work.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    // The context holds its own reference to the surface, so both must be released, or each
    // iteration would leak a bitmap of about 9 MB.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
}
BENCHMARK(BM_CairoDrawSameShapes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
