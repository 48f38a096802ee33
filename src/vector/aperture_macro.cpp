/*
 * Evaluates a macro's statements one after another into filled shapes. A statement is a comment,
 * an assignment that changes a local variable list, or a primitive whose comma-separated fields
 * are calculated with the variables as they stand at that point, so statement order matters. The
 * calculated fields become a modifier list, from which contours are built and then turned about
 * the macro's origin. A rejected statement ends the evaluation with an exception, so the caller
 * gets the whole list of parts or none.
 */
#include "vector/aperture_macro.h"

#include <cmath>
#include <stdexcept>

#include "vector/contour_geometry.h"

namespace pcb {

namespace {

// Beyond these a macro describes no real pad, only work: a moiré of more rings, an outline or
// polygon of more corners, a variable of a higher number.
constexpr double kMostRings = 1000;
constexpr double kMostCorners = 100000;
constexpr std::size_t kMostVariables = 10000;

// Being noreturn, it lets callers use the checked value straight after the test, and lets a
// function end on a failing branch without a return value.
[[noreturn]] void Fail(const std::string& why) { throw std::invalid_argument(why); }

// Precedence climbing over + − (lowest), x X / and unary signs.
class ExpressionParser {
 public:
  ExpressionParser(std::string_view text, std::span<const double> vars) : s_(text), vars_(vars) {}

  // The grammar stops at the first character it cannot use, so anything left over is a fault: "2y"
  // reads 2 and is then rejected at 'y'.
  double parse() {
    const double v = sum();
    if (i_ != s_.size()) Fail("unerwartetes Zeichen '" + std::string(1, s_[i_]) + "'");
    return v;
  }

 private:
  // Works from left to right, so 5-2-1 is (5-2)-1 = 2. Each operand is a whole product, which is
  // what makes x and / bind tighter.
  double sum() {
    double v = product();
    while (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) {
      const char op = s_[i_++];
      const double r = product();
      v = op == '+' ? v + r : v - r;
    }
    return v;
  }
  // Also left to right: 8/4/2 is 1. Operands come from unary(), so a sign may follow an operator,
  // as in 2x-3.
  double product() {
    double v = unary();
    while (i_ < s_.size() && (s_[i_] == 'x' || s_[i_] == 'X' || s_[i_] == '/')) {
      const char op = s_[i_++];
      const double r = unary();
      if (op == '/') {
        if (r == 0) Fail("Division durch 0");
        v /= r;
      } else {
        v *= r;
      }
    }
    return v;
  }
  // Calls itself for repeated signs, so --2 is 2.
  double unary() {
    if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) {
      const char op = s_[i_++];
      const double v = unary();
      return op == '-' ? -v : v;
    }
    return atom();
  }
  double atom() {
    if (i_ >= s_.size()) Fail("Ausdruck endet zu früh");
    if (s_[i_] == '(') {
      // Each open bracket costs another round of recursion, so the limit bounds the stack used by
      // nesting. The count falls again at ')', so brackets side by side do not add up.
      if (++depth_ > 100) Fail("Klammern zu tief geschachtelt");
      ++i_;
      const double v = sum();
      if (i_ >= s_.size() || s_[i_] != ')') Fail("')' fehlt");
      ++i_;
      --depth_;
      return v;
    }
    if (s_[i_] == '$') {
      ++i_;
      std::size_t n = 0, digits = 0;
      // Six digits at most keep n small. A seventh stays unread, and since no operator starts with
      // a digit the expression is then rejected.
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9' && digits < 6) {
        n = n * 10 + static_cast<std::size_t>(s_[i_++] - '0');
        ++digits;
      }
      if (digits == 0 || n == 0) Fail("Variable ohne Nummer");
      return n <= vars_.size() ? vars_[n - 1] : 0.0;
    }
    return number();
  }
  double number() {
    const std::size_t begin = i_;
    while (i_ < s_.size() && ((s_[i_] >= '0' && s_[i_] <= '9') || s_[i_] == '.')) ++i_;
    if (i_ == begin) Fail("Zahl erwartet bei '" + std::string(1, s_[begin]) + "'");
    // strtod needs a terminated string, which a view into the expression does not give.
    const std::string digits(s_.substr(begin, i_ - begin));
    char* end = nullptr;
    const double v = std::strtod(digits.c_str(), &end);
    // The scan above accepts any mix of digits and points; strtod stops early on "1.2.3" or ".",
    // and the end check turns that into a fault.
    if (end != digits.c_str() + digits.size()) Fail("Zahl '" + digits + "' ist fehlerhaft");
    return v;
  }

  std::string_view s_;
  std::span<const double> vars_;
  std::size_t i_ = 0;
  int depth_ = 0;
};

// Always yields at least one field, so the caller may read the first unchecked. The loop runs one
// past the end to close the last field, and empty fields are kept: "1,,2" gives three, the middle
// one failing later as an expression. The views point into s, which must outlive them.
std::vector<std::string_view> SplitCommas(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ',') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

Contour RectContour(double x0, double y0, double x1, double y1) {
  return PolygonContour({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// One quarter of a thermal: the annulus between ri and ro beyond the gap's half width g in
// both axes, in the first quadrant.
Contour ThermalQuarter(double ro, double ri, double g) {
  // With ro = 5, ri = 2 and g = 3 the outer arc runs clockwise from (3,4) to (4,3). The inner
  // circle lies within the gap there, so the inner side is just the corner (3,3) instead of an
  // arc. The caller must ensure g < ro, or the root has no real value.
  Contour c;
  const double outerAtGap = std::sqrt(ro * ro - g * g);
  c.start = {g, outerAtGap};
  c.steps.push_back(ArcTo({outerAtGap, g}, false, {0, 0}));
  if (ri > g) {
    const double innerAtGap = std::sqrt(ri * ri - g * g);
    c.steps.push_back(LineTo({innerAtGap, g}));
    c.steps.push_back(ArcTo({g, innerAtGap}, true, {0, 0}));
  } else {
    c.steps.push_back(LineTo({g, g}));
  }
  c.steps.push_back(LineTo(c.start));
  return c;
}

// The turn is about the macro's origin, not the shape's own centre: a circle at (1,0) turned by 90
// degrees moves to (0,1).
ShapePart Rotated(ShapePart part, double degrees) {
  if (degrees == 0) return part;
  return TransformPart(part, Rotation(degrees));
}

// Each case calls need() before it reads m, since the lambdas and indexing do not check. The
// rotation is the one optional value, 0 when left out. A shape without area gives a part without
// contours, not a fault. Codes 6 and 7 have no exposure value and stay exposed.
ShapePart Primitive(int code, const std::vector<double>& m) {
  auto need = [&](std::size_t n) {
    if (m.size() < n)
      Fail("Primitiv " + std::to_string(code) + " braucht " + std::to_string(n) + " Werte");
  };
  auto exposure = [&] { return m[0] != 0; };
  auto rotationAt = [&](std::size_t i) { return i < m.size() ? m[i] : 0.0; };
  ShapePart part;
  switch (code) {
    case 1: {
      need(4);
      part.exposed = exposure();
      if (m[1] > 0) part.contours.push_back(CircleContour({m[2], m[3]}, m[1] / 2));
      return Rotated(std::move(part), rotationAt(4));
    }
    case 2:
    case 20: {
      need(6);
      part.exposed = exposure();
      const double w = m[1], dx = m[4] - m[2], dy = m[5] - m[3];
      const double len = std::hypot(dx, dy);
      if (len > 0 && w > 0) {
        // (nx, ny) is half the width at right angles to the line. From (0,0) to (10,0) with width
        // 2 it is (0,1), giving corners at y = -1 and y = 1; the ends are cut square, with no
        // extra length.
        const double nx = -dy / len * w / 2, ny = dx / len * w / 2;
        part.contours.push_back(PolygonContour({{m[2] - nx, m[3] - ny},
                                                {m[4] - nx, m[5] - ny},
                                                {m[4] + nx, m[5] + ny},
                                                {m[2] + nx, m[3] + ny}}));
      }
      return Rotated(std::move(part), rotationAt(6));
    }
    case 21: {
      need(5);
      part.exposed = exposure();
      // The position is the rectangle's centre here, whereas code 22 takes it as the lower left
      // corner.
      const double w = m[1], h = m[2];
      if (w > 0 && h > 0)
        part.contours.push_back(
            RectContour(m[3] - w / 2, m[4] - h / 2, m[3] + w / 2, m[4] + h / 2));
      return Rotated(std::move(part), rotationAt(5));
    }
    case 22: {
      need(5);
      part.exposed = exposure();
      if (m[1] > 0 && m[2] > 0)
        part.contours.push_back(RectContour(m[3], m[4], m[3] + m[1], m[4] + m[2]));
      return Rotated(std::move(part), rotationAt(5));
    }
    case 4: {
      need(2);
      part.exposed = exposure();
      const double n = m[1];
      // The range test comes before the cast and before need() multiplies the count. Written as a
      // negation, it would also reject a NaN.
      if (!(n >= 1 && n <= kMostCorners) || n != std::floor(n))
        Fail("Umriss mit ungültiger Eckenzahl");
      const std::size_t corners = static_cast<std::size_t>(n);
      // The count leaves out the repeated closing point: 3 corners need 2 + 2 x 4 = 10 values, and
      // a rotation would be at index 10.
      need(2 + 2 * (corners + 1));
      std::vector<Vec2> points;
      for (std::size_t i = 0; i <= corners; ++i) points.push_back({m[2 + 2 * i], m[3 + 2 * i]});
      points.pop_back();  // the last repeats the first
      part.contours.push_back(PolygonContour(points));
      return Rotated(std::move(part), rotationAt(2 + 2 * (corners + 1)));
    }
    case 5: {
      need(5);
      part.exposed = exposure();
      const double n = m[1];
      if (!(n >= 3 && n <= kMostCorners) || n != std::floor(n))
        Fail("Vieleck mit ungültiger Eckenzahl");
      const int corners = static_cast<int>(n);
      const double r = m[4] / 2;
      std::vector<Vec2> points;
      for (int k = 0; k < corners; ++k) {
        // The first corner lies on the positive x axis from the centre, the rest follow
        // counter-clockwise.
        const double a = 2 * kPi * k / corners;
        points.push_back({m[2] + r * std::cos(a), m[3] + r * std::sin(a)});
      }
      if (r > 0) part.contours.push_back(PolygonContour(points));
      return Rotated(std::move(part), rotationAt(5));
    }
    case 6: {
      need(8);
      const Vec2 c{m[0], m[1]};
      const double thick = m[3], gap = m[4];
      if (!(m[5] >= 0 && m[5] <= kMostRings)) Fail("Moiré mit ungültiger Ringzahl");
      const int rings = static_cast<int>(m[5]);
      double outer = m[2] / 2;
      // Each ring is a counter-clockwise disc with a clockwise one inside, whose windings cancel
      // under the nonzero rule. Diameter 10, thickness 1 and gap 0.5 give radii 5/4, 3.5/2.5, 2/1
      // and then a full disc of 0.5, after which the radius is negative and the loop ends whatever
      // the ring count.
      for (int i = 0; i < rings && outer > 0 && thick > 0; ++i) {
        part.contours.push_back(CircleContour(c, outer));
        const double inner = outer - thick;
        if (inner > 0) part.contours.push_back(CircleContour(c, inner, false));
        outer = inner - gap;
      }
      const double ct = m[6] / 2, cl = m[7] / 2;
      if (ct > 0 && cl > 0) {
        // The two bars of the cross wind the same way as the outer discs, so where they overlap a
        // ring the winding only grows and the area stays filled.
        part.contours.push_back(RectContour(c.x - cl, c.y - ct, c.x + cl, c.y + ct));
        part.contours.push_back(RectContour(c.x - ct, c.y - cl, c.x + ct, c.y + cl));
      }
      return Rotated(std::move(part), rotationAt(8));
    }
    case 7: {
      need(5);
      const double ro = m[2] / 2, ri = m[3] / 2, g = m[4] / 2;
      // These limits keep the roots in ThermalQuarter real; other values draw nothing.
      if (ro > ri && ri >= 0 && g >= 0 && g < ro) {
        const Contour quarter = ThermalQuarter(ro, ri, g);
        // The quarter is turned about the origin first and moved to the centre afterwards; the
        // other order would swing the centre round as well.
        for (int q = 0; q < 4; ++q) {
          part.contours.push_back(
              TransformContour(quarter, Compose(Translation(m[0], m[1]), Rotation(90.0 * q))));
        }
      }
      return Rotated(std::move(part), rotationAt(5));
    }
    default:
      Fail("unbekanntes Primitiv " + std::to_string(code));
  }
}

}  // namespace

double EvaluateMacroExpression(std::string_view expression, std::span<const double> variables) {
  return ExpressionParser(expression, variables).parse();
}

std::vector<ShapePart> EvaluateMacro(const ApertureMacro& macro, std::span<const double> values) {
  // A copy, so assignments last for this evaluation only.
  std::vector<double> vars(values.begin(), values.end());
  std::vector<ShapePart> parts;
  for (const std::string& statement : macro.statements) {
    if (statement.empty() || statement[0] == '0') continue;  // a comment
    if (statement[0] == '$') {
      const std::size_t eq = statement.find('=');
      if (eq == std::string::npos) Fail("Zuweisung ohne '='");
      std::size_t n = 0;
      for (std::size_t i = 1; i < eq; ++i) {
        if (statement[i] < '0' || statement[i] > '9') Fail("Variable ist fehlerhaft");
        n = n * 10 + static_cast<std::size_t>(statement[i] - '0');
        // Checked after each digit, so n cannot overflow and the list cannot be made to grow
        // without bound.
        if (n > kMostVariables) Fail("Variable mit zu hoher Nummer");
      }
      if (n == 0) Fail("Variable ohne Nummer");
      // Evaluated before the variable is stored, so $1=$1/2 halves the old value. With values 2
      // and 3, $4=$1x$2 leaves the list 2, 3, 0, 6.
      const double v = EvaluateMacroExpression(std::string_view(statement).substr(eq + 1), vars);
      if (vars.size() < n) vars.resize(n, 0.0);
      vars[n - 1] = v;
      continue;
    }
    const std::vector<std::string_view> fields = SplitCommas(statement);
    const double code = EvaluateMacroExpression(fields[0], vars);
    // Only a whole number in range reaches the cast to int below; whether a primitive of that code
    // exists is decided in Primitive.
    if (!(code >= 0 && code <= 99) || code != std::floor(code)) Fail("unbekanntes Primitiv");
    std::vector<double> modifiers;
    for (std::size_t i = 1; i < fields.size(); ++i) {
      const double v = EvaluateMacroExpression(fields[i], vars);
      // A division by a tiny number can overflow to infinity, which the geometry could not use.
      if (!std::isfinite(v)) Fail("Wert ist nicht endlich");
      modifiers.push_back(v);
    }
    parts.push_back(Primitive(static_cast<int>(code), modifiers));
  }
  return parts;
}

}  // namespace pcb
