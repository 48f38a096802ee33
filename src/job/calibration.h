#pragma once
// The calibration page and the correction factors from the frame measured on it.
//
// The page's frame measures 180 mm along the page's width and 250 mm along its height, times the
// factors as a board gets them: BrKorrekturT along the width and HoKorrekturT along the height,
// or the other way round when "Drehen 90 Grad" turns the board onto the page. A printer that
// stretches the page by s makes the frame s times longer; the measured frame then gives the
// factor that undoes s, whatever factor the page was printed with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "form/job_settings.h"
#include "job/session.h"
#include "raster/mono_raster.h"

namespace pcb {

inline constexpr double kFrameWidthMm = 180;
inline constexpr double kFrameHeightMm = 250;
// A measured length further than this from the printed one is taken for a mistake.
inline constexpr double kMeasurementTolerance = 0.05;

// The factors acting along the page's width and along its height.
struct PageFactors {
  double alongWidth = 1;
  double alongHeight = 1;
};
PageFactors PageFactorsOf(const JobSettings& settings);

struct CalibrationPageSetup {
  JobSettings settings;
  bool mirror = false;  // Spiegeln
  bool invert = false;  // Invers
  std::string date;     // shown on the page, e.g. "2025-03-01"
};

// The frame's outer size in dots; nothing when a side is outside 1 to 65535 dots.
std::optional<TargetSize> CalibrationFrameDots(const JobSettings& settings);

// The page as it is printed: the raster is the frame's outer size, its outer edges the frame's.
// Nothing when the frame is out of range. Throws std::bad_alloc.
std::optional<MonoRaster> DrawCalibrationPage(const CalibrationPageSetup& setup);

struct CalibratedFactors {
  std::string error;  // a German message; empty when the factors were computed
  double brKorrektur = 0;
  double hoKorrektur = 0;
  std::string brText;  // as they go into BrKorrekturT and HoKorrekturT
  std::string hoText;
  double brChangePercent = 0;
  double hoChangePercent = 0;

  bool ok() const { return error.empty(); }
};

// The new factors from the frame's outer width and height as measured (texts in millimetres,
// decimal point or comma). Refused with a message: a length that is no number, not above 0, or
// more than 5 % away from the length the page was printed at; an old factor that is not
// positive.
CalibratedFactors ComputeCalibratedFactors(const JobSettings& settings,
                                           std::string_view measuredWidth,
                                           std::string_view measuredHeight);

// Both factor lines, e.g. "BrKorrekturT: 1.0 -> 1.00523560 (+0,52 %)".
std::string FactorReport(const JobSettings& settings, const CalibratedFactors& factors);

enum class CalibrationOutcome : uint8_t {
  Sent,
  FrameOutOfRange,
  NoMemory,
  NoPrinter,   // the printer check failed
  Cancelled,   // the print dialog was cancelled
  DoesNotFit,  // larger than the printable area of the paper
};

struct CalibrationPrint {
  CalibrationOutcome outcome = CalibrationOutcome::Cancelled;
  std::string printerName;  // the queue the page went to, when there is one
};

// Prints the page with the window's settings, through the printer check, the print dialog and
// the fit check as a board is printed (but never turned: its edges are its meaning). Shows the
// outcome in Meldung1. Throws IntegerConversionError.
CalibrationPrint PrintCalibrationPage(Session& session, std::string_view date);

inline constexpr const char* kCalibrationPageSent = "Kalibrierseite wurde an Drucker geschickt!";

}  // namespace pcb
