/*
 * Builds, maps, measures and flattens contours made of lines and arcs. A step stores only its end,
 * so walks along a contour carry the current point with them and pass it on as the start of the
 * next step. Flattening and measuring both take an arc's signed angle from ArcSweep, so they agree
 * on its direction and on full turns. Mapping keeps arcs as arcs, which leaves the choice of
 * chords until the tolerance is known.
 */
#include "vector/contour_geometry.h"

#include <algorithm>
#include <cmath>

namespace pcb {

namespace {

// No arc is cut into more chords than this, whatever the tolerance asks: a bound on the work
// a hostile file can cause, far above what a board at any printer's dots needs.
constexpr int kMostChordsPerTurn = 16384;

bool SamePoint(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// The root of the area factor, one number for both axes: stretching by 2 and 8 gives 4. The
// absolute value is needed because mirroring makes the determinant negative.
double Affine::scale() const { return std::sqrt(std::fabs(xx * yy - xy * yx)); }

// The result applies i first and then o.
Affine Compose(const Affine& o, const Affine& i) {
  return {o.xx * i.xx + o.xy * i.yx,        o.xx * i.xy + o.xy * i.yy,
          o.yx * i.xx + o.yy * i.yx,        o.yx * i.xy + o.yy * i.yy,
          o.xx * i.dx + o.xy * i.dy + o.dx, o.yx * i.dx + o.yy * i.dy + o.dy};
}

Affine Translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }

Affine Rotation(double degrees) {
  // Quarter turns exactly, so that rotated rectangles keep their corners on the dots.
  const double turns = degrees / 90.0;
  if (turns == std::floor(turns)) {
    // The double fmod brings negative turns into 0 to 3: -90 degrees is -1 turn, then 3, which has
    // cosine 0 and sine -1.
    const int q = static_cast<int>(std::fmod(std::fmod(turns, 4.0) + 4.0, 4.0));
    constexpr double c[4] = {1, 0, -1, 0};
    constexpr double s[4] = {0, 1, 0, -1};
    return {c[q], -s[q], s[q], c[q], 0.0, 0.0};
  }
  const double a = degrees * kPi / 180.0;
  return {std::cos(a), -std::sin(a), std::sin(a), std::cos(a), 0, 0};
}

// Positive for counter-clockwise, negative for clockwise, and never 0. From 90 degrees to 0 it is
// -90 clockwise but +270 counter-clockwise. Equal ends must be caught first, as the angles alone
// cannot tell a full turn from none.
double ArcSweep(Vec2 from, const PathStep& step) {
  if (SamePoint(from, step.to)) return step.counterClockwise ? 2 * kPi : -2 * kPi;
  const double a0 = std::atan2(from.y - step.centre.y, from.x - step.centre.x);
  const double a1 = std::atan2(step.to.y - step.centre.y, step.to.x - step.centre.x);
  double sweep = a1 - a0;
  if (step.counterClockwise) {
    while (sweep <= 0) sweep += 2 * kPi;
  } else {
    while (sweep >= 0) sweep -= 2 * kPi;
  }
  return sweep;
}

// Appends the points after `from`, which the caller has already stored.
void FlattenStep(Vec2 from, const PathStep& step, double tolerance, std::vector<Vec2>& out) {
  if (!step.arc) {
    out.push_back(step.to);
    return;
  }
  const double r0 = std::hypot(from.x - step.centre.x, from.y - step.centre.y);
  const double r1 = std::hypot(step.to.x - step.centre.x, step.to.y - step.centre.y);
  const double r = std::max(r0, r1);
  const double sweep = ArcSweep(from, step);
  int chords = 1;
  if (r > tolerance && std::isfinite(r)) {
    // A chord over this angle strays from the circle by just the tolerance at its middle. Radius 1
    // and tolerance 0.01 give about 0.283 radians, so a full circle takes 23 chords.
    const double perChord = 2 * std::acos(1 - tolerance / r);
    const double wanted = std::ceil(std::fabs(sweep) / perChord);
    chords = static_cast<int>(std::clamp(wanted, 1.0, double{kMostChordsPerTurn}));
  } else if (r > 0) {
    // A circle smaller than the tolerance would shrink to a single point with one chord; a few
    // keep some area.
    chords = std::fabs(sweep) > kPi ? 4 : 2;
  }
  const double a0 = std::atan2(from.y - step.centre.y, from.x - step.centre.x);
  for (int i = 1; i < chords; ++i) {
    const double t = static_cast<double>(i) / chords;
    const double a = a0 + sweep * t;
    // The radius slides from r0 to r1, so an arc with uneven ends meets both without a jump.
    const double radius = r0 + (r1 - r0) * t;
    out.push_back({step.centre.x + radius * std::cos(a), step.centre.y + radius * std::sin(a)});
  }
  out.push_back(step.to);
}

// `out` must be empty on entry, because its first element is taken as this contour's start when
// the repeated closing point is dropped.
void FlattenContour(const Contour& contour, double tolerance, std::vector<Vec2>& out) {
  out.push_back(contour.start);
  Vec2 at = contour.start;
  for (const PathStep& step : contour.steps) {
    FlattenStep(at, step, tolerance, out);
    at = step.to;
  }
  if (out.size() > 1 && SamePoint(out.back(), out.front())) out.pop_back();
}

void AddStepBounds(Vec2 from, const PathStep& step, Bounds& bounds) {
  bounds.add(from);
  bounds.add(step.to);
  if (!step.arc) return;
  const double r0 = std::hypot(from.x - step.centre.x, from.y - step.centre.y);
  const double r1 = std::hypot(step.to.x - step.centre.x, step.to.y - step.centre.y);
  // The larger radius covers the whole arc even when its ends lie at different distances.
  const double r = std::max(r0, r1);
  const double sweep = ArcSweep(from, step);
  const double a0 = std::atan2(from.y - step.centre.y, from.x - step.centre.x);
  const double lo = std::min(a0, a0 + sweep), hi = std::max(a0, a0 + sweep);
  // Each axis direction the arc passes through is an extreme of its extent.
  for (int k = static_cast<int>(std::ceil(lo / (kPi / 2))); k * (kPi / 2) <= hi; ++k) {
    // k may be negative, and % keeps the sign in C++, so 4 is added: -1 becomes 3, pointing down.
    const int q = ((k % 4) + 4) % 4;
    constexpr double c[4] = {1, 0, -1, 0};
    constexpr double s[4] = {0, 1, 0, -1};
    bounds.add(Vec2{step.centre.x + r * c[q], step.centre.y + r * s[q]});
  }
}

Contour TransformContour(const Contour& contour, const Affine& map) {
  Contour out;
  out.start = map(contour.start);
  out.steps.reserve(contour.steps.size());
  // A mirroring map turns clockwise into counter-clockwise; without the swap an arc would take the
  // other way round its circle.
  const bool flips = map.flips();
  for (const PathStep& step : contour.steps) {
    PathStep s = step;
    s.to = map(step.to);
    if (step.arc) {
      s.centre = map(step.centre);
      s.counterClockwise = flips ? !step.counterClockwise : step.counterClockwise;
    }
    out.steps.push_back(s);
  }
  return out;
}

ShapePart TransformPart(const ShapePart& part, const Affine& map) {
  ShapePart out;
  out.exposed = part.exposed;
  out.isStroke = part.isStroke;
  out.contours.reserve(part.contours.size());
  for (const Contour& c : part.contours) out.contours.push_back(TransformContour(c, map));
  if (part.isStroke) {
    const Stroke& s = part.stroke;
    out.stroke.start = map(s.start);
    // Wrapped as a contour of one step so that the arc handling is shared; front() therefore
    // always exists.
    Contour path{s.start, {s.path}};
    out.stroke.path = TransformContour(path, map).steps.front();
    out.stroke.penRadius = s.penRadius * map.scale();
    // The pen's outline is relative to its centre, which the path already moves, so shifting it
    // too would count the offset twice.
    Affine linear = map;
    linear.dx = linear.dy = 0;
    out.stroke.pen = TransformContour(s.pen, linear);
  }
  return out;
}

Contour CircleContour(Vec2 centre, double radius, bool counterClockwise) {
  const Vec2 start{centre.x + radius, centre.y};
  return Contour{start, {ArcTo(start, counterClockwise, centre)}};
}

// The closing line is written out. No points give a contour without steps.
Contour PolygonContour(const std::vector<Vec2>& points) {
  Contour c;
  if (points.empty()) return c;
  c.start = points.front();
  for (std::size_t i = 1; i < points.size(); ++i) c.steps.push_back(LineTo(points[i]));
  c.steps.push_back(LineTo(points.front()));
  return c;
}

Contour ReversedContour(const Contour& contour) {
  Contour out;
  if (contour.steps.empty()) {
    out.start = contour.start;
    return out;
  }
  // Walks the steps backwards, each now ending where it used to begin: start A with steps to B and
  // C becomes start C with steps to B and A. Arcs swap direction to keep to the same curve.
  out.start = contour.steps.back().to;
  for (std::size_t i = contour.steps.size(); i-- > 0;) {
    const Vec2 to = i == 0 ? contour.start : contour.steps[i - 1].to;
    PathStep s = contour.steps[i];
    s.to = to;
    s.counterClockwise = !s.counterClockwise;
    out.steps.push_back(s);
  }
  return out;
}

std::vector<Vec2> ConvexHull(std::vector<Vec2> p) {
  std::sort(p.begin(), p.end(),
            [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  p.erase(std::unique(p.begin(), p.end(), SamePoint), p.end());
  // Fewer than three distinct points come back as they are, so the result need not have an area.
  if (p.size() < 3) return p;
  auto cross = [](Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  // The lower chain runs left to right, then the upper one back, giving a counter-clockwise
  // outline. Popping on a cross product of 0 also drops points in the middle of an edge. The limit
  // t stops the upper chain from removing the lower one's end.
  std::vector<Vec2> h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The upper chain ends on the starting point again, so that last entry is cut off.
  h.resize(k - 1);
  return h;
}

Bounds BoundsOf(const ShapePart& part) {
  Bounds b;
  for (const Contour& c : part.contours) {
    Vec2 at = c.start;
    b.add(at);
    for (const PathStep& s : c.steps) {
      AddStepBounds(at, s, b);
      at = s.to;
    }
  }
  if (part.isStroke) {
    Bounds path;
    AddStepBounds(part.stroke.start, part.stroke.path, path);
    Bounds pen;
    if (part.stroke.pen.steps.empty()) {
      const double r = part.stroke.penRadius;
      pen.add(-r, -r, r, r);
    } else {
      Vec2 at = part.stroke.pen.start;
      pen.add(at);
      for (const PathStep& s : part.stroke.pen.steps) {
        AddStepBounds(at, s, pen);
        at = s.to;
      }
    }
    // The extents of path and pen add up: a line from x = 0 to 10 with radius 1 covers -1 to 11.
    b.add(path.minX + pen.minX, path.minY + pen.minY, path.maxX + pen.maxX, path.maxY + pen.maxY);
  }
  return b;
}

Bounds BoundsOf(const DrawnObject& object) {
  Bounds b;
  for (const ShapePart& p : object.parts) {
    // Erasing parts are left out and do not shrink the box either, so it may be larger than what
    // remains visible.
    if (p.exposed) b.add(BoundsOf(p));
  }
  return b;
}

}  // namespace pcb
