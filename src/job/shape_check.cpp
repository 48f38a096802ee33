/*
 * Compares the typed width-to-height ratio with the source's and gives the relative difference
 * without its sign, or nothing when either ratio cannot be formed.
 */
#include "job/shape_check.h"

#include <cmath>

#include "form/number_text.h"

namespace pcb {

std::optional<double> AspectDeviation(const WindowModel& window, const DotSize& source) {
  const double width = ParseDecimal(window.text(Control::Breite));
  const double height = ParseDecimal(window.text(Control::Hoehe));
  // A zero side takes the source's own size, which cannot distort.
  if (!(width > 0) || !(height > 0) || source.width <= 0 || source.height <= 0) return {};
  const double wanted = width / height;
  const double given = static_cast<double>(source.width) / static_cast<double>(source.height);
  // 100 x 80 typed for 1000 x 1000 dots: wanted 1.25, given 1, deviation 0.25.
  const double deviation = std::fabs(wanted / given - 1.0);
  if (!std::isfinite(deviation)) return {};
  return deviation;
}

}  // namespace pcb
