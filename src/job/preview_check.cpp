/*
 * Finds tracks and gaps below the limits and words each as one line of text. FindNarrowMarks
 * converts the limits from mm to dots and measures black, then white; NarrowMarkText converts a
 * found width back to mm with the same constant.
 */
#include "job/preview_check.h"

#include <cmath>

#include "form/job_settings.h"
#include "form/number_text.h"

namespace pcb {

std::optional<double> ParseLimitMm(std::string_view text) {
  const std::optional<double> mm = ParseMeasurement(text);
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  if (!mm || !(*mm > 0)) return std::nullopt;
  return mm;
}

std::optional<std::vector<NarrowMark>> FindNarrowMarks(const MonoRaster& raster,
                                                       uint32_t dotsPerInch, CheckLimits limits,
                                                       std::stop_token stop) {
  std::vector<NarrowMark> marks;
  if (dotsPerInch == 0) return marks;
  // At 600 dots per inch a limit of 0.2 mm becomes about 4.72 dots; it is passed on unrounded.
  const double dotsPerMm = dotsPerInch / kMillimetresPerInch;
  // The two colours are measured apart so that a newer request need not wait for both.
  for (const NarrowKind kind : {NarrowKind::Track, NarrowKind::Gap}) {
    // The token is not handed to MeasureWidths, so a measurement that has begun runs to its end.
    if (stop.stop_requested()) return std::nullopt;
    const bool track = kind == NarrowKind::Track;
    const WidthMeasure measure =
        MeasureWidths(raster, track ? FeatureColour::Black : FeatureColour::White,
                      (track ? limits.trackMm : limits.gapMm) * dotsPerMm);
    for (const NarrowPlace& place : measure.placesBelow) marks.push_back({kind, place});
  }
  // Catches a request that came during the last measurement.
  if (stop.stop_requested()) return std::nullopt;
  return marks;
}

std::string_view NarrowKindName(NarrowKind kind) {
  return kind == NarrowKind::Track ? "Leiterbahn" : "Abstand";
}

std::string NarrowMarkText(const NarrowMark& mark, uint32_t dotsPerInch) {
  std::string text(NarrowKindName(mark.kind));
  text += ": " + CountText(mark.place.width, "Punkt", "Punkte");
  // Without a resolution the text gives dots only, which also avoids a division by zero. At 600
  // dots per inch, 3 dots give 0,127 mm.
  if (dotsPerInch != 0) {
    const double millimetres = mark.place.width * kMillimetresPerInch / dotsPerInch;
    text += " = " + DecimalCommaText(millimetres, 3) + " mm";
  }
  return text + " bei x " + std::to_string(mark.place.x) + ", y " + std::to_string(mark.place.y);
}

}  // namespace pcb
