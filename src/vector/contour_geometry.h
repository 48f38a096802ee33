#pragma once
// The geometry shared by the readers and the drawing: arcs, their extent and their flattening,
// and the affine maps that place apertures, blocks and the box onto dots.

#include <vector>

#include "vector/artwork.h"

namespace pcb {

constexpr double kPi = 3.14159265358979323846;

// x' = xx·x + xy·y + dx, y' = yx·x + yy·y + dy.
struct Affine {
  double xx = 1, xy = 0, yx = 0, yy = 1, dx = 0, dy = 0;

  Vec2 operator()(Vec2 p) const { return {xx * p.x + xy * p.y + dx, yx * p.x + yy * p.y + dy}; }
  bool flips() const { return xx * yy - xy * yx < 0; }
  // Scale without the translation, for a pen's radius.
  double scale() const;
};

// `outer` applied after `inner`.
Affine Compose(const Affine& outer, const Affine& inner);
Affine Translation(double dx, double dy);
// Counter-clockwise by `degrees` about the origin.
Affine Rotation(double degrees);

// The signed angle an arc step turns through, in radians: positive counter-clockwise, a step
// that ends where it starts a whole turn.
double ArcSweep(Vec2 from, const PathStep& step);

// The points that follow `from` along the step, the last being the step's end, so that no
// point of the true curve lies farther than `tolerance` from the chords.
void FlattenStep(Vec2 from, const PathStep& step, double tolerance, std::vector<Vec2>& out);
// The closed contour as points, the start first and not repeated at the end.
void FlattenContour(const Contour& contour, double tolerance, std::vector<Vec2>& out);

void AddStepBounds(Vec2 from, const PathStep& step, Bounds& bounds);

Contour TransformContour(const Contour& contour, const Affine& map);
ShapePart TransformPart(const ShapePart& part, const Affine& map);

// A circle as one contour, counter-clockwise, or clockwise for a hole.
Contour CircleContour(Vec2 centre, double radius, bool counterClockwise = true);
// A contour of straight steps through the points.
Contour PolygonContour(const std::vector<Vec2>& points);
// The same outline walked the other way round, for a hole.
Contour ReversedContour(const Contour& contour);

// The convex hull of the points, counter-clockwise.
std::vector<Vec2> ConvexHull(std::vector<Vec2> points);

}  // namespace pcb
