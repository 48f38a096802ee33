#pragma once
// What a Gerber layer or a drill file draws, in millimetres with y growing upward, kept with
// its arcs so that it is flattened only once the dots it goes to are known.

#include <cstdint>
#include <string>
#include <vector>

namespace pcb {

struct Vec2 {
  double x = 0;
  double y = 0;
};

// A step of a contour from the point before it: straight, or along a circle about `centre`
// (a step that ends where it starts goes once round). The radius may change along the step,
// as the format allows for arcs whose ends lie at slightly different distances.
struct PathStep {
  Vec2 to;
  bool arc = false;
  bool counterClockwise = true;
  Vec2 centre;
};

inline PathStep LineTo(Vec2 to) { return PathStep{to, false, true, {}}; }
inline PathStep ArcTo(Vec2 to, bool counterClockwise, Vec2 centre) {
  return PathStep{to, true, counterClockwise, centre};
}

struct Contour {
  Vec2 start;
  std::vector<PathStep> steps;
};

// The trace of a pen: a circle of `penRadius`, or a convex outline moved along one step.
struct Stroke {
  Vec2 start;
  PathStep path;
  double penRadius = 0;
  Contour pen;  // relative to the pen's centre; used when it has steps
};

// Contours filled by the nonzero rule, or one stroke; `exposed` false erases what the
// earlier parts of the same object covered (the exposure of an aperture macro's primitives).
struct ShapePart {
  bool exposed = true;
  std::vector<Contour> contours;
  bool isStroke = false;
  Stroke stroke;
};

// One flash, draw or region: the union of its parts, drawn dark or clear over what came before.
struct DrawnObject {
  bool dark = true;
  std::vector<ShapePart> parts;
};

struct Bounds {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool empty = true;

  void add(Vec2 p) { add(p.x, p.y, p.x, p.y); }
  void add(double x0, double y0, double x1, double y1) {
    if (empty) {
      minX = x0, minY = y0, maxX = x1, maxY = y1;
      empty = false;
      return;
    }
    minX = x0 < minX ? x0 : minX;
    minY = y0 < minY ? y0 : minY;
    maxX = x1 > maxX ? x1 : maxX;
    maxY = y1 > maxY ? y1 : maxY;
  }
  void add(const Bounds& b) {
    if (!b.empty) add(b.minX, b.minY, b.maxX, b.maxY);
  }
};

// A drawing read from a file: its objects in file order, the extent of what they cover, and
// the hints for the person (each a whole line beginning with "Hinweis: ").
struct Artwork {
  std::vector<DrawnObject> objects;
  Bounds bounds;
  // IPNEG: the box starts dark and every object's polarity is turned round.
  bool negative = false;
  std::vector<std::string> hints;
};

// The extent of a part or object, arcs by their true extremes.
Bounds BoundsOf(const ShapePart& part);
Bounds BoundsOf(const DrawnObject& object);

}  // namespace pcb
