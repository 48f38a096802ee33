#include "job/calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "drawing/bitmap_font.h"
#include "drawing/drawing.h"
#include "filters/mirror_turn.h"
#include "form/job_settings.h"
#include "form/number_text.h"
#include "job/print_system.h"
#include "job/printing.h"
#include "job/status_texts.h"

namespace pcb {
namespace {

// Places on the page, in millimetres from the frame's outer top-left corner. Everything but the
// frame and the two scales is laid out at the nominal resolution; it fits inside a frame shrunk
// by any factor the measurement accepts.
constexpr double kFrameLine = 0.5;
constexpr double kTickWidth = 0.1;
constexpr double kTextLeft = 12;
constexpr double kTextTop = 10;
constexpr double kTextLinePitch = 3;
constexpr double kPatchLeft = 22;
constexpr double kPatchTop = 33;
constexpr double kPatchSize = 8;
constexpr double kPatchPitchX = 10;
constexpr double kPatchPitchY = 12;
constexpr double kWedgeLeft = 22;
constexpr double kWedgeLength = 120;
constexpr double kWedgeWidest = 0.6;
constexpr double kGapWedgeTop = 73;
constexpr double kTrackWedgeTop = 87;
constexpr double kSpiralCentreX = 90;
constexpr double kSpiralCentreY = 130;
constexpr double kSpiralInner = 3;
constexpr double kSpiralPitch = 0.8;  // two tracks and two gaps of 0.2 mm per turn
constexpr double kSpiralTrack = 0.2;
constexpr double kSpiralTurns = 12;
constexpr double kInnerPad = 0.75;
constexpr double kOuterPad = 1.0;

constexpr std::array<double, 6> kPatchMillimetres{0.10, 0.15, 0.20, 0.25, 0.30, 0.40};
constexpr std::array<int, 4> kPatchDots{1, 2, 3, 4};
constexpr std::array<int, 3> kPatchAngles{0, 45, 90};

// Millimetres on the page as dots at the job's resolution, without factors.
class PageScale {
 public:
  explicit PageScale(uint32_t dotsPerInch) : dotsPerMm_(dotsPerInch / kMillimetresPerInch) {}
  double exact(double mm) const { return mm * dotsPerMm_; }
  int64_t dots(double mm) const { return static_cast<int64_t>(std::lround(mm * dotsPerMm_)); }
  // At least one dot, so that a thin line never vanishes at a low resolution.
  int64_t atLeastOne(double mm) const { return std::max<int64_t>(1, dots(mm)); }
  uint32_t fontScale(double mmPerFontPixel) const {
    return static_cast<uint32_t>(atLeastOne(mmPerFontPixel));
  }

 private:
  double dotsPerMm_;
};

void DrawCentredText(MonoRaster& page, double centreX, int64_t top, uint32_t scale,
                     std::string_view text) {
  const int64_t width = TextWidth(text, scale);
  DrawText(page, static_cast<int64_t>(std::lround(centreX)) - width / 2, top, scale, text);
}

void DrawFrame(MonoRaster& page, int64_t line) {
  const int64_t w = page.width();
  const int64_t h = page.height();
  FillRect(page, {0, 0, w, line});
  FillRect(page, {0, h - line, w, h});
  FillRect(page, {0, 0, line, h});
  FillRect(page, {w - line, 0, w, h});
}

// A millimetre scale along the top edge, or the left edge (alongHeight), read from the
// frame's outer edge and stretched by the factor of that direction, as the frame is.
void DrawScale(MonoRaster& page, const PageScale& at, double factor, uint32_t dotsPerInch,
               bool alongHeight, int64_t frameLine) {
  const int64_t length = alongHeight ? page.height() : page.width();
  const int64_t tick = at.atLeastOne(kTickWidth);
  const uint32_t font = at.fontScale(0.25);
  for (int mm = 1;; ++mm) {
    const std::optional<int64_t> position = MillimetresInDots(mm, factor, dotsPerInch);
    if (!position || *position + tick >= length - frameLine) break;
    const double tickLength = mm % 10 == 0 ? 3.5 : mm % 5 == 0 ? 2.5 : 1.5;
    const int64_t from = *position - tick / 2;
    const int64_t reach = frameLine + at.dots(tickLength);
    if (alongHeight) {
      FillRect(page, {frameLine, from, reach, from + tick});
    } else {
      FillRect(page, {from, frameLine, from + tick, reach});
    }
    if (mm % 10 != 0) continue;
    const std::string label = std::to_string(mm);
    const int64_t gap = at.dots(0.8);
    if (alongHeight) {
      DrawText(page, reach + gap, *position - kGlyphHeight * int64_t{font} / 2, font, label);
    } else {
      DrawCentredText(page, static_cast<double>(*position), reach + gap, font, label);
    }
  }
}

void DrawPatches(MonoRaster& page, const PageScale& at) {
  const uint32_t font = at.fontScale(0.25);
  const int64_t labelHeight = kGlyphHeight * int64_t{font};
  DrawText(page, at.dots(kPatchLeft), at.dots(kPatchTop - 6.5), font,
           "Bahn und Abstand: mm und Punkte");
  const std::size_t columns = kPatchMillimetres.size() + kPatchDots.size();
  for (std::size_t column = 0; column < columns; ++column) {
    const bool inDots = column >= kPatchMillimetres.size();
    const double width = inDots ? kPatchDots[column - kPatchMillimetres.size()]
                                : at.exact(kPatchMillimetres[column]);
    const std::string label =
        inDots ? std::to_string(kPatchDots[column - kPatchMillimetres.size()]) + " Pkt"
               : DecimalCommaText(kPatchMillimetres[column], 2);
    const double left = kPatchLeft + kPatchPitchX * static_cast<double>(column);
    DrawCentredText(page, at.exact(left + kPatchSize / 2), at.dots(kPatchTop - 1) - labelHeight,
                    font, label);
    for (std::size_t row = 0; row < kPatchAngles.size(); ++row) {
      const double top = kPatchTop + kPatchPitchY * static_cast<double>(row);
      const DotRect area{at.dots(left), at.dots(top), at.dots(left + kPatchSize),
                         at.dots(top + kPatchSize)};
      FillBands(page, area, kPatchAngles[row], width, 2 * width);
    }
  }
  for (std::size_t row = 0; row < kPatchAngles.size(); ++row) {
    const double top = kPatchTop + kPatchPitchY * static_cast<double>(row);
    DrawText(page, at.dots(kTextLeft), at.dots(top + kPatchSize / 2) - labelHeight / 2, font,
             std::to_string(kPatchAngles[row]) + "°");
  }
}

// Two wedges 120 mm long: a white gap between black areas that closes from 0.6 mm to nothing,
// and a black track that narrows from 0.6 mm to nothing, each with its width marked every 0.1 mm.
void DrawWedges(MonoRaster& page, const PageScale& at) {
  const uint32_t font = at.fontScale(0.25);
  const int64_t left = at.dots(kWedgeLeft);
  const int64_t right = at.dots(kWedgeLeft + kWedgeLength);
  const double band = 3;
  const auto y = [&](double mm) { return at.exact(mm); };
  // The gap: a black band above, and below it a black band whose top edge rises to meet it.
  const double gapEdge = kGapWedgeTop + band;
  FillBetweenEdges(page, left, right, y(kGapWedgeTop), y(kGapWedgeTop), y(gapEdge), y(gapEdge));
  FillBetweenEdges(page, left, right, y(gapEdge + kWedgeWidest), y(gapEdge), y(gapEdge + band),
                   y(gapEdge + band));
  // The track: a black wedge on white.
  FillBetweenEdges(page, left, right, y(kTrackWedgeTop), y(kTrackWedgeTop),
                   y(kTrackWedgeTop + kWedgeWidest), y(kTrackWedgeTop));

  DrawText(page, at.dots(kTextLeft), at.dots(gapEdge) - kGlyphHeight * int64_t{font} / 2, font,
           "Spalt");
  DrawText(page, at.dots(kTextLeft), at.dots(kTrackWedgeTop) - kGlyphHeight * int64_t{font} / 3,
           font, "Bahn");
  const int steps = static_cast<int>(std::lround(kWedgeWidest / 0.1));
  for (int k = 0; k <= steps; ++k) {
    const double x = kWedgeLeft + kWedgeLength * k / steps;
    const std::string label = DecimalCommaText((steps - k) / 10.0, 1);
    for (const double below : {gapEdge + band, kTrackWedgeTop + kWedgeWidest}) {
      const int64_t tick = at.atLeastOne(kTickWidth);
      FillRect(page, {at.dots(x) - tick / 2, at.dots(below + 0.5), at.dots(x) - tick / 2 + tick,
                      at.dots(below + 1.5)});
      DrawCentredText(page, at.exact(x), at.dots(below + 2), font, label);
    }
  }
}

// Two interleaved spiral tracks of 0.2 mm with 0.2 mm between them, each with a pad at both
// ends: an ohmmeter finds a break between the two pads of one arm and a short between the arms.
void DrawSpiral(MonoRaster& page, const PageScale& at) {
  const double cx = at.exact(kSpiralCentreX);
  const double cy = at.exact(kSpiralCentreY);
  FillDoubleSpiral(page, {cx, cy, at.exact(kSpiralInner), at.exact(kSpiralPitch), kSpiralTurns,
                          at.exact(kSpiralTrack)});
  // Arm A starts to the right of the centre and ends there a whole number of turns later;
  // arm B is turned by half a turn. Inner pads lie inside the first turn, outer pads outside
  // the last, each overlapping the end of its track.
  const double outer = kSpiralInner + kSpiralPitch * kSpiralTurns;
  const double innerAt = at.exact(kSpiralInner - kInnerPad);
  const double outerAt = at.exact(outer + kOuterPad - kSpiralTrack / 2);
  for (const double side : {1.0, -1.0}) {
    FillDisc(page, cx + side * innerAt, cy, at.exact(kInnerPad));
    FillDisc(page, cx + side * outerAt, cy, at.exact(kOuterPad));
  }
  const uint32_t font = at.fontScale(0.3);
  const int64_t labelHeight = kGlyphHeight * int64_t{font};
  const double labelOffset = at.exact(outer + 2 * kOuterPad + 1.5);
  DrawCentredText(page, cx + labelOffset, static_cast<int64_t>(cy) - labelHeight / 2, font, "A");
  DrawCentredText(page, cx - labelOffset, static_cast<int64_t>(cy) - labelHeight / 2, font, "B");
  const uint32_t small = at.fontScale(0.25);
  DrawCentredText(page, cx, static_cast<int64_t>(cy + at.exact(outer + 4)), small,
                  "Doppelspirale 0,2 mm: A-A und B-B Durchgang, A-B kein Kurzschluss");
}

void DrawTextLines(MonoRaster& page, const PageScale& at, const CalibrationPageSetup& setup) {
  const JobSettings& s = setup.settings;
  const PageFactors f = PageFactorsOf(s);
  const uint32_t font = at.fontScale(0.3);
  const std::string lines[] = {
      "pcbprint Kalibrierseite " + setup.date + ", " + std::to_string(s.DotProInch) + " DPI" +
          (s.Dreh90Grad ? ", Drehen 90 Grad" : ""),
      "BrKorrekturT " + FactorText(s.BrKorrekturT) + ", HoKorrekturT " +
          FactorText(s.HoKorrekturT),
      "Rahmen aussen messen: Breite (gedruckt " +
          DecimalCommaText(kFrameWidthMm * f.alongWidth, 2) + " mm), Höhe (gedruckt " +
          DecimalCommaText(kFrameHeightMm * f.alongHeight, 2) + " mm)",
      "Dann: pcbprint calibrate --measured-width B --measured-height H",
  };
  int64_t top = at.dots(kTextTop);
  for (const std::string& line : lines) {
    DrawText(page, at.dots(kTextLeft), top, font, line);
    top += at.dots(kTextLinePitch);
  }
}

// The factor of the settings along one direction, and the length printed along it.
struct Direction {
  const char* measured;    // "Breite" or "Höhe", as the message names it
  const char* factorName;  // BrKorrekturT or HoKorrekturT
  double nominalMm;
  double factor;
};

// Refuses a measured text; sets the length otherwise.
std::string CheckMeasured(std::string_view text, const Direction& d, double& length) {
  const std::string what = std::string("Gemessene ") + d.measured;
  const std::optional<double> value = ParseMeasurement(text);
  if (!value) return what + " ist keine Zahl: '" + std::string(text) + "'";
  if (*value <= 0) return what + " muss größer als 0 mm sein: " + std::string(text);
  const double printed = d.nominalMm * d.factor;
  if (std::abs(*value - printed) > kMeasurementTolerance * printed) {
    return what + " " + DecimalCommaText(*value, 2) + " mm liegt mehr als 5 % neben den " +
           "gedruckten " + DecimalCommaText(printed, 2) + " mm (" +
           DecimalCommaText(d.nominalMm, 0) + " mm x " + d.factorName + " " +
           FactorText(d.factor) + "): falsche Kante gemessen, oder Zoll statt mm?";
  }
  length = *value;
  return {};
}

std::string ChangeText(double percent) {
  const std::string text = DecimalCommaText(percent, 2);
  if (text == "-0,00") return "+0,00 %";
  const std::string sign = text.starts_with('-') ? "" : "+";
  return sign + text + " %";
}

}  // namespace

PageFactors PageFactorsOf(const JobSettings& s) {
  if (s.Dreh90Grad) return {s.HoKorrekturT, s.BrKorrekturT};
  return {s.BrKorrekturT, s.HoKorrekturT};
}

std::optional<TargetSize> CalibrationFrameDots(const JobSettings& settings) {
  const PageFactors f = PageFactorsOf(settings);
  const std::optional<int64_t> width =
      MillimetresInDots(kFrameWidthMm, f.alongWidth, settings.DotProInch);
  const std::optional<int64_t> height =
      MillimetresInDots(kFrameHeightMm, f.alongHeight, settings.DotProInch);
  if (!width || !height) return std::nullopt;
  return TargetSize{*width, *height};
}

std::optional<MonoRaster> DrawCalibrationPage(const CalibrationPageSetup& setup) {
  const std::optional<TargetSize> frame = CalibrationFrameDots(setup.settings);
  if (!frame) return std::nullopt;
  MonoRaster page(static_cast<uint32_t>(frame->width), static_cast<uint32_t>(frame->height));
  const uint32_t dpi = setup.settings.DotProInch;
  const PageScale at(dpi);
  const PageFactors f = PageFactorsOf(setup.settings);
  const int64_t line = at.atLeastOne(kFrameLine);
  DrawFrame(page, line);
  DrawScale(page, at, f.alongWidth, dpi, false, line);
  DrawScale(page, at, f.alongHeight, dpi, true, line);
  DrawTextLines(page, at, setup);
  DrawPatches(page, at);
  DrawWedges(page, at);
  DrawSpiral(page, at);
  // As a board: film printed mirrored or inverted must measure the same. Inverted, the frame
  // is drawn again so that the black field ends at the frame's outer edges.
  if (setup.invert) {
    InvertDots(page);
    DrawFrame(page, line);
  }
  if (setup.mirror) MirrorRows(page);
  return page;
}

CalibratedFactors ComputeCalibratedFactors(const JobSettings& s, std::string_view measuredWidth,
                                           std::string_view measuredHeight) {
  CalibratedFactors result;
  for (const auto& [name, factor] :
       {std::pair{"BrKorrekturT", s.BrKorrekturT}, std::pair{"HoKorrekturT", s.HoKorrekturT}}) {
    if (!(factor > 0) || !std::isfinite(factor)) {
      result.error = std::string("Der Faktor in ") + name + " ist keine Zahl über 0: " +
                     FactorText(factor);
      return result;
    }
  }
  const PageFactors f = PageFactorsOf(s);
  const Direction across{"Breite", s.Dreh90Grad ? "HoKorrekturT" : "BrKorrekturT",
                         kFrameWidthMm, f.alongWidth};
  const Direction down{"Höhe", s.Dreh90Grad ? "BrKorrekturT" : "HoKorrekturT", kFrameHeightMm,
                       f.alongHeight};
  double width = 0;
  double height = 0;
  result.error = CheckMeasured(measuredWidth, across, width);
  if (result.error.empty()) result.error = CheckMeasured(measuredHeight, down, height);
  if (!result.error.empty()) return result;

  const double newAlongWidth = f.alongWidth * kFrameWidthMm / width;
  const double newAlongHeight = f.alongHeight * kFrameHeightMm / height;
  result.brKorrektur = s.Dreh90Grad ? newAlongHeight : newAlongWidth;
  result.hoKorrektur = s.Dreh90Grad ? newAlongWidth : newAlongHeight;
  result.brText = FactorText(result.brKorrektur);
  result.hoText = FactorText(result.hoKorrektur);
  result.brChangePercent = (result.brKorrektur / s.BrKorrekturT - 1) * 100;
  result.hoChangePercent = (result.hoKorrektur / s.HoKorrekturT - 1) * 100;
  return result;
}

std::string FactorReport(const JobSettings& s, const CalibratedFactors& f) {
  return "BrKorrekturT: " + FactorText(s.BrKorrekturT) + " -> " + f.brText + " (" +
         ChangeText(f.brChangePercent) + ")\nHoKorrekturT: " + FactorText(s.HoKorrekturT) +
         " -> " + f.hoText + " (" + ChangeText(f.hoChangePercent) + ")";
}

CalibrationPrint PrintCalibrationPage(Session& session, std::string_view date) {
  WindowModel& w = session.window();
  CalibrationPageSetup setup{ReadJobSettings(w), w.checked(Control::Spiegeln),
                             w.checked(Control::Invers), std::string(date)};
  CalibrationPrint result;
  std::optional<MonoRaster> page;
  try {
    page = DrawCalibrationPage(setup);
  } catch (const std::bad_alloc&) {
    session.showStatus(Control::Meldung1, kNoMemory);
    result.outcome = CalibrationOutcome::NoMemory;
    return result;
  }
  if (!page) {
    session.showStatus(Control::Meldung1,
                       "Kalibrierseite nicht möglich: der Rahmen hätte je Richtung nicht 1 bis "
                       "65535 Punkte (DOT/INCH und Faktoren prüfen)");
    result.outcome = CalibrationOutcome::FrameOutOfRange;
    return result;
  }

  const std::unique_ptr<PrinterHandle> printer = session.ui.printers.openDefaultPrinter();
  if (!printer) {
    session.showStatus(Control::Meldung1, kPrinterNotOpened);
    result.outcome = CalibrationOutcome::NoPrinter;
    return result;
  }
  session.ui.pump.processPendingMessages();
  const std::unique_ptr<PrintJob> job = session.ui.printers.runPrintDialog();
  if (job == nullptr) {
    session.showStatus(Control::Meldung1, kNoPrinterChosen);
    result.outcome = CalibrationOutcome::Cancelled;
    return result;
  }
  result.printerName = job->printerName();
  const PageOutcome outcome =
      PrintOnPage(session, *job, *page, setup.settings.DotProInch, kCalibrationPageSent);
  result.outcome =
      outcome == PageOutcome::Sent ? CalibrationOutcome::Sent : CalibrationOutcome::DoesNotFit;
  return result;
}

}  // namespace pcb
