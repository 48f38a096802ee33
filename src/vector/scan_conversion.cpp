/*
 * Turns drawn objects into the dots of a one-bit raster. Each object is first flattened, on its
 * own, into parts made of polygon edges or one disc, in dot coordinates with the row range they
 * touch. The raster is then cut into bands of rows, and every band walks the flat objects in their
 * given order, because a later object may erase what an earlier one drew. Within a row the parts
 * of one object are combined into a list of spans before the raster is touched. A dot belongs to a
 * shape when its centre does, with half-open limits throughout.
 */
#include "vector/scan_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "base/parallel.h"
#include "vector/contour_geometry.h"

namespace pcb {

namespace {

constexpr double kChordTolerance = 1.0 / 20.0;  // dots

// An edge in dots that crosses the centres of rows rowFirst to rowLast.
struct Edge {
  // x0, y0 is the upper end and stays unclipped even when rowFirst is cut to the raster, so the x
  // at a row comes straight from x0 + (row + 0.5 - y0) * dxdy and gathers no rounding error from
  // row to row.
  double x0, y0, dxdy;
  int32_t rowFirst, rowLast;
  int32_t winding;
};

// A circle (an ellipse where the two axes are scaled apart) in dots, drawn from its
// equation instead of chords: pads, vias and holes are most of a board's objects.
struct Disc {
  double cx, cy, rx, ry;
  int32_t rowFirst, rowLast;
};

// A part kept by Flatten has either edges or a disc, not both. `exposed` tells whether it adds to
// its object's cover or cuts from it.
struct FlatPart {
  bool exposed = true;
  std::vector<Edge> edges;  // by rowFirst
  std::optional<Disc> disc;
};

// The initial range 0 to -1 means no rows yet. Flatten tests for it before widening the range, and
// DrawBand skips an object that still has it.
struct FlatObject {
  bool dark = true;
  int32_t rowFirst = 0, rowLast = -1;
  std::vector<FlatPart> parts;
};

// Converts shapes from millimetres to dots and cuts their rows to the raster's height. Columns are
// not cut here: an edge left of the raster still counts for the winding of the dots to its right.
class EdgeMaker {
 public:
  EdgeMaker(const DotMapping& m, int32_t height) : m_(m), height_(height) {}

  // The part as a disc when it is one circle: a round flash or a round pen that does not move.
  std::optional<Disc> discOf(const ShapePart& part) const {
    Vec2 centre;
    double radius = 0;
    // A contour of one arc that ends exactly where it starts is a full circle. The comparison is
    // exact, so an arc that misses its start by any amount goes the polygon way.
    if (!part.isStroke && part.contours.size() == 1 && part.contours[0].steps.size() == 1) {
      const Contour& c = part.contours[0];
      const PathStep& s = c.steps[0];
      if (!s.arc || s.to.x != c.start.x || s.to.y != c.start.y) return std::nullopt;
      centre = s.centre;
      radius = std::hypot(c.start.x - s.centre.x, c.start.y - s.centre.y);
    } else if (part.isStroke && part.contours.empty() && part.stroke.pen.steps.empty() &&
               !part.stroke.path.arc && part.stroke.path.to.x == part.stroke.start.x &&
               part.stroke.path.to.y == part.stroke.start.y) {
      centre = part.stroke.start;
      radius = part.stroke.penRadius;
    } else {
      return std::nullopt;
    }
    const Vec2 c = toDots(centre);
    const double rx = radius * std::fabs(m_.dotsPerMmX), ry = radius * std::fabs(m_.dotsPerMmY);
    // The negated comparisons also catch NaN. Without a value the caller falls back to edges,
    // whereas a disc wholly off the raster is returned with an empty row range.
    if (!(rx > 0) || !(ry > 0) || !std::isfinite(c.x) || !std::isfinite(c.y) ||
        !std::isfinite(rx) || !std::isfinite(ry)) {
      return std::nullopt;
    }
    // Rows whose centre lies in [cy − ry, cy + ry), as for the edges of a polygon.
    const double first = std::max(std::ceil(c.y - ry - 0.5), 0.0);
    const double last = std::min(std::ceil(c.y + ry - 0.5) - 1, static_cast<double>(height_ - 1));
    Disc d{c.x, c.y, rx, ry, 0, -1};
    if (first <= last)
      d.rowFirst = static_cast<int32_t>(first), d.rowLast = static_cast<int32_t>(last);
    return d;
  }

  // A closed polygon of points in millimetres.
  void addPolygon(std::span<const Vec2> points, std::vector<Edge>& edges) const {
    const std::size_t n = points.size();
    if (n < 3) return;
    // Starting from the last point closes the polygon, so the points need not repeat the first
    // one.
    Vec2 prev = toDots(points[n - 1]);
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2 cur = toDots(points[i]);
      addEdge(prev, cur, edges);
      prev = cur;
    }
  }

 private:
  // Rows grow downwards while y in millimetres grows upwards, hence top - y. With top 50 and 40
  // dots per mm, y = 49 lands at 40 dots. A negative scale mirrors the axis and reverses all
  // windings together, which the nonzero rule does not notice.
  Vec2 toDots(Vec2 p) const {
    return {(p.x - m_.left) * m_.dotsPerMmX, (m_.top - p.y) * m_.dotsPerMmY};
  }

  void addEdge(Vec2 a, Vec2 b, std::vector<Edge>& edges) const {
    // A horizontal edge crosses no row centre and would divide by zero in the slope.
    if (a.y == b.y || !std::isfinite(a.y) || !std::isfinite(b.y) || !std::isfinite(a.x) ||
        !std::isfinite(b.x)) {
      return;
    }
    int32_t winding = 1;
    if (a.y > b.y) {
      std::swap(a, b);
      winding = -1;
    }
    // Rows whose centre y + ½ lies in [a.y, b.y): the top end counts, the bottom end not.
    const double first = std::ceil(a.y - 0.5), last = std::ceil(b.y - 0.5) - 1;
    if (last < 0 || first > height_ - 1 || first > last) return;
    Edge e;
    e.x0 = a.x;
    e.y0 = a.y;
    e.dxdy = (b.x - a.x) / (b.y - a.y);
    e.rowFirst = static_cast<int32_t>(std::max(first, 0.0));
    e.rowLast = static_cast<int32_t>(std::min(last, static_cast<double>(height_ - 1)));
    e.winding = winding;
    edges.push_back(e);
  }

  DotMapping m_;
  int32_t height_;
};

// The outline of a round pen moved along a chord, as a polygon.
void AddStadium(Vec2 a, Vec2 b, double r, double tolerance, std::vector<Vec2>& out) {
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  const double dir = len > 0 ? std::atan2(b.y - a.y, b.x - a.x) : 0.0;
  int halfChords = 1;
  if (r > tolerance) {
    // A chord spanning the angle t strays r * (1 - cos(t / 2)) from the circle; solving that for
    // the tolerance gives the chords per half circle. With r at 20 times the tolerance, acos(0.95)
    // is about 0.318 and the result is 5.
    halfChords = static_cast<int>(
        std::clamp(std::ceil(kPi / (2 * std::acos(1 - tolerance / r))), 2.0, 8192.0));
  } else {
    halfChords = 2;
  }
  auto cap = [&](Vec2 c, double from) {
    for (int i = 0; i <= halfChords; ++i) {
      const double t = from + kPi * i / halfChords;
      out.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
    }
  };
  // The half circle about b and then the one about a run the same way round, and the joins between
  // them are the straight sides. When a equals b the two halves make a full circle.
  cap(b, dir - kPi / 2);
  cap(a, dir + kPi / 2);
}

FlatObject Flatten(const DrawnObject& object, bool negative, const EdgeMaker& maker,
                   double tolerance) {
  FlatObject flat;
  // In a negative image the ground is filled first, so dark objects must clear dots and clear ones
  // must set them.
  flat.dark = object.dark != negative;
  std::vector<Vec2> points, path;
  for (const ShapePart& part : object.parts) {
    FlatPart fp;
    fp.exposed = part.exposed;
    if (std::optional<Disc> disc = maker.discOf(part)) {
      // Off the raster, so the part can neither add nor cut a dot.
      if (disc->rowFirst > disc->rowLast) continue;
      if (flat.rowLast < flat.rowFirst) {
        flat.rowFirst = disc->rowFirst, flat.rowLast = disc->rowLast;
      } else {
        flat.rowFirst = std::min(flat.rowFirst, disc->rowFirst);
        flat.rowLast = std::max(flat.rowLast, disc->rowLast);
      }
      fp.disc = disc;
      flat.parts.push_back(std::move(fp));
      continue;
    }
    // All contours of a part share one edge list, so the nonzero rule sees them together and a
    // contour of opposite winding can leave a hole.
    for (const Contour& c : part.contours) {
      points.clear();
      FlattenContour(c, tolerance, points);
      maker.addPolygon(points, fp.edges);
    }
    if (part.isStroke) {
      const Stroke& s = part.stroke;
      path.assign(1, s.start);
      FlattenStep(s.start, s.path, tolerance, path);
      std::vector<Vec2> pen;
      if (!s.pen.steps.empty()) FlattenContour(s.pen, tolerance, pen);
      // One polygon per chord of the path. The pieces overlap at the joints, where windings of the
      // same sign add up and the nonzero rule keeps the dots covered. The `i == 0` case draws the
      // pen once when the path holds only its start.
      for (std::size_t i = 0; i + 1 < path.size() || i == 0; ++i) {
        const Vec2 a = path[i], b = path[std::min(i + 1, path.size() - 1)];
        points.clear();
        if (pen.empty()) {
          AddStadium(a, b, s.penRadius, tolerance, points);
        } else {
          std::vector<Vec2> both;
          both.reserve(2 * pen.size());
          for (Vec2 p : pen) both.push_back({a.x + p.x, a.y + p.y});
          for (Vec2 p : pen) both.push_back({b.x + p.x, b.y + p.y});
          // For a convex pen, the hull of its outlines at both ends is exactly the area swept
          // along a straight chord.
          points = ConvexHull(std::move(both));
        }
        maker.addPolygon(points, fp.edges);
        if (path.size() == 1) break;
      }
    }
    // ActiveEdges walks the list with a single forward index and depends on this order.
    std::sort(fp.edges.begin(), fp.edges.end(),
              [](const Edge& a, const Edge& b) { return a.rowFirst < b.rowFirst; });
    for (const Edge& e : fp.edges) {
      if (flat.rowLast < flat.rowFirst) {
        flat.rowFirst = e.rowFirst, flat.rowLast = e.rowLast;
      } else {
        flat.rowFirst = std::min(flat.rowFirst, e.rowFirst);
        flat.rowLast = std::max(flat.rowLast, e.rowLast);
      }
    }
    // An erasing part before anything is covered changes nothing, and an object without
    // edges draws nothing.
    if (!fp.edges.empty()) flat.parts.push_back(std::move(fp));
  }
  return flat;
}

struct Span {
  int32_t begin, end;
};

// Sets or clears the dots x0 to x1 - 1; the highest bit of a byte is its leftmost dot. For 3 to
// 10, head is 0x1F (dots 3 to 7) and tail 0xC0 (dots 8 and 9). Within one byte both masks apply: 2
// to 5 gives 0x3F & 0xF8 = 0x38. The caller must keep the run inside the row.
void FillRun(uint8_t* row, int32_t x0, int32_t x1, bool dark) {
  if (x0 >= x1) return;
  const int32_t b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
  const uint8_t head = static_cast<uint8_t>(0xFFu >> (x0 & 7));
  const uint8_t tail = static_cast<uint8_t>(0xFFu << (7 - ((x1 - 1) & 7)));
  if (b0 == b1) {
    const uint8_t m = head & tail;
    row[b0] = dark ? (row[b0] | m) : (row[b0] & static_cast<uint8_t>(~m));
    return;
  }
  row[b0] = dark ? (row[b0] | head) : (row[b0] & static_cast<uint8_t>(~head));
  if (b1 > b0 + 1)
    std::memset(row + b0 + 1, dark ? 0xFF : 0x00, static_cast<std::size_t>(b1 - b0 - 1));
  row[b1] = dark ? (row[b1] | tail) : (row[b1] & static_cast<uint8_t>(~tail));
}

// The spans of one part at one row, from the edges active there, by the nonzero rule.
struct Crossing {
  double x;
  int32_t winding;
};

// Leaves the spans sorted, apart from each other and within 0 to width, as Unite and Subtract need
// them.
void SpansOfRow(std::span<const Edge* const> active, int32_t row, int32_t width,
                std::vector<Crossing>& crossings, std::vector<Span>& spans) {
  crossings.clear();
  const double yc = row + 0.5;
  for (const Edge* e : active) crossings.push_back({e->x0 + (yc - e->y0) * e->dxdy, e->winding});
  std::sort(crossings.begin(), crossings.end(),
            [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
  spans.clear();
  int32_t winding = 0;
  double start = 0;
  for (const Crossing& c : crossings) {
    const int32_t before = winding;
    winding += c.winding;
    if (before == 0 && winding != 0) {
      start = c.x;
    } else if (before != 0 && winding == 0) {
      // Dots whose centre x + ½ lies in [start, c.x).
      const double b = std::ceil(start - 0.5), e = std::ceil(c.x - 0.5);
      const int32_t bi = static_cast<int32_t>(std::clamp(b, 0.0, static_cast<double>(width)));
      const int32_t ei = static_cast<int32_t>(std::clamp(e, 0.0, static_cast<double>(width)));
      if (bi < ei) {
        // Two areas that meet at the same x, or closer than a dot centre, become one span here, so
        // the order of equal crossings after the sort does not matter.
        if (!spans.empty() && spans.back().end >= bi) {
          spans.back().end = std::max(spans.back().end, ei);
        } else {
          spans.push_back({bi, ei});
        }
      }
    }
  }
}

// The dots of a disc's row whose centre x + ½ lies in [cx − half, cx + half).
void DiscSpan(const Disc& d, int32_t row, int32_t width, std::vector<Span>& spans) {
  spans.clear();
  // The object's rows may reach beyond this disc because of its other parts.
  if (row < d.rowFirst || row > d.rowLast) return;
  const double t = (row + 0.5 - d.cy) / d.ry;
  // Half the chord at the row's centre; the max keeps rounding from handing sqrt a negative
  // number. With centre 10, 10 and radius 2, row 8 has t = -0.75 and half about 1.32, which gives
  // dots 9 and 10.
  const double half = d.rx * std::sqrt(std::max(0.0, 1 - t * t));
  const double b = std::ceil(d.cx - half - 0.5), e = std::ceil(d.cx + half - 0.5);
  const int32_t bi = static_cast<int32_t>(std::clamp(b, 0.0, static_cast<double>(width)));
  const int32_t ei = static_cast<int32_t>(std::clamp(e, 0.0, static_cast<double>(width)));
  if (bi < ei) spans.push_back({bi, ei});
}

// Merges two sorted lists by begin, joining spans that overlap or touch. The result is built in
// scratch and swapped in, so the buffers are reused from row to row.
void Unite(std::vector<Span>& into, const std::vector<Span>& add, std::vector<Span>& scratch) {
  scratch.clear();
  std::size_t i = 0, j = 0;
  while (i < into.size() || j < add.size()) {
    const Span s = (j == add.size() || (i < into.size() && into[i].begin <= add[j].begin))
                       ? into[i++]
                       : add[j++];
    if (!scratch.empty() && scratch.back().end >= s.begin) {
      scratch.back().end = std::max(scratch.back().end, s.end);
    } else {
      scratch.push_back(s);
    }
  }
  into.swap(scratch);
}

// Both lists must be sorted and free of overlaps. Cutting [0, 3) and [5, 6) from [2, 10) moves
// begin to 3, emits [3, 5), moves begin to 6 and leaves [6, 10).
void Subtract(std::vector<Span>& from, const std::vector<Span>& cut, std::vector<Span>& scratch) {
  scratch.clear();
  std::size_t j = 0;
  for (Span s : from) {
    while (j < cut.size() && cut[j].end <= s.begin) ++j;
    // A separate index k is used because one cut may reach over several spans; j only passes cuts
    // that end before the current span.
    for (std::size_t k = j; k < cut.size() && cut[k].begin < s.end; ++k) {
      if (cut[k].begin > s.begin) scratch.push_back({s.begin, cut[k].begin});
      s.begin = std::max(s.begin, cut[k].end);
    }
    if (s.begin < s.end) scratch.push_back(s);
  }
  from.swap(scratch);
}

// The edges of one part active at consecutive rows of a band.
class ActiveEdges {
 public:
  // May begin at any row, as a band often starts in the middle of a part: edges already finished
  // above it are passed over. Pointers to the part's edges are kept, so the part must stay in
  // place meanwhile.
  void start(const FlatPart& part, int32_t row) {
    edges_ = &part.edges;
    next_ = 0;
    active_.clear();
    while (next_ < edges_->size() && (*edges_)[next_].rowFirst <= row) {
      if ((*edges_)[next_].rowLast >= row) active_.push_back(&(*edges_)[next_]);
      ++next_;
    }
  }
  // Must be called for each following row in turn. New edges are taken without a look at rowLast,
  // so skipping rows could let in an edge that has already ended.
  void advance(int32_t row) {
    std::erase_if(active_, [row](const Edge* e) { return e->rowLast < row; });
    while (next_ < edges_->size() && (*edges_)[next_].rowFirst <= row) {
      active_.push_back(&(*edges_)[next_]);
      ++next_;
    }
  }
  std::span<const Edge* const> active() const { return active_; }

 private:
  const std::vector<Edge>* edges_ = nullptr;
  std::size_t next_ = 0;
  std::vector<const Edge*> active_;
};

// Draws the rows band0 to band1 - 1 of all objects. It writes to no other row, which lets bands
// run at the same time.
void DrawBand(std::span<const FlatObject> objects, int32_t band0, int32_t band1,
              MonoRaster& raster) {
  const int32_t width = static_cast<int32_t>(raster.width());
  std::vector<Crossing> crossings;
  std::vector<Span> spans, cover, scratch;
  std::vector<ActiveEdges> parts;
  for (const FlatObject& object : objects) {
    const int32_t r0 = std::max(band0, object.rowFirst), r1 = std::min(band1 - 1, object.rowLast);
    if (r0 > r1) continue;
    // The list only grows, to reuse its buffers; start resets the entries this object uses.
    if (parts.size() < object.parts.size()) parts.resize(object.parts.size());
    for (std::size_t p = 0; p < object.parts.size(); ++p) parts[p].start(object.parts[p], r0);
    for (int32_t row = r0; row <= r1; ++row) {
      cover.clear();
      for (std::size_t p = 0; p < object.parts.size(); ++p) {
        if (const std::optional<Disc>& disc = object.parts[p].disc) {
          DiscSpan(*disc, row, width, spans);
        } else {
          // At r0 the edges are already set by start.
          if (row > r0) parts[p].advance(row);
          SpansOfRow(parts[p].active(), row, width, crossings, spans);
        }
        // Parts act in order on the cover of this object alone: an erasing part cuts what earlier
        // parts added, but leaves the dots of earlier objects on the raster.
        if (object.parts[p].exposed) {
          if (cover.empty()) {
            cover.swap(spans);
          } else {
            Unite(cover, spans, scratch);
          }
        } else if (!cover.empty()) {
          Subtract(cover, spans, scratch);
        }
      }
      uint8_t* line = raster.row(static_cast<uint32_t>(row));
      for (const Span& s : cover) FillRun(line, s.begin, s.end, object.dark);
    }
  }
}

}  // namespace

void DrawObjects(std::span<const DrawnObject> objects, bool negative, const DotMapping& mapping,
                 MonoRaster& raster) {
  if (raster.width() == 0 || raster.height() == 0) return;
  const int32_t height = static_cast<int32_t>(raster.height());
  // Only a negative image gets a ground here; otherwise the objects go onto whatever the raster
  // already holds.
  if (negative) {
    for (uint32_t y = 0; y < raster.height(); ++y) {
      std::memset(raster.row(y), 0xFF, raster.stride());
      raster.row(y)[raster.stride() - 1] &= raster.lastByteMask();
    }
  }
  // The tolerance in millimetres, taken from the finer axis so that the other one stays within it
  // too. At 40 dots per mm it is 0.05 / 40 = 0.00125 mm.
  const double tolerance =
      kChordTolerance / std::max(std::fabs(mapping.dotsPerMmX), std::fabs(mapping.dotsPerMmY));
  const EdgeMaker maker(mapping, height);
  // Sized beforehand so that each task writes its own slots and the drawing order is kept.
  std::vector<FlatObject> flat(objects.size());
  ParallelFor(objects.size(), 64, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      flat[i] = Flatten(objects[i], negative, maker, tolerance);
  });
  // Several bands per thread, of at least 8 rows each. A height of 1000 with 4 threads gives 16
  // bands of 63 rows, the last one cut to 55 by the min below.
  const std::size_t bands = std::max<std::size_t>(1, ThreadCount() * 4);
  const uint32_t rowsPerBand = std::max<uint32_t>(8, (raster.height() + bands - 1) / bands);
  const std::size_t bandCount = (raster.height() + rowsPerBand - 1) / rowsPerBand;
  ParallelFor(bandCount, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t b = begin; b < end; ++b) {
      const int32_t r0 = static_cast<int32_t>(b * rowsPerBand);
      const int32_t r1 = std::min(height, static_cast<int32_t>((b + 1) * rowsPerBand));
      DrawBand(flat, r0, r1, raster);
    }
  });
}

}  // namespace pcb
