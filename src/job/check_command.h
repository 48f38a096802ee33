#pragma once
// The check command: the result of a conversion, or the picture as it stands, measured for
// its thinnest track and narrowest gap, as a report for the terminal and as JSON.

#include <cstdint>
#include <optional>
#include <string>

#include "filters/width_check.h"
#include "job/session.h"
#include "raster/mono_raster.h"

namespace pcb {

struct CheckRequest {
  std::string input;
  bool asIs = false;  // the input as it stands, at the resolution in its header
  double minTrackMm = 0.2;
  double minGapMm = 0.2;
  std::optional<std::string> jsonFile;
};

// A failure and the file it names.
struct CheckFailure {
  std::string file;
  std::string message;
};

struct CheckOutcome {
  int status = 1;  // 0 no place below the limits, 3 some, 1 a failure
  std::string report;  // for the terminal, one line each; empty after a failure
  std::optional<CheckFailure> failure;
};

// The picture a check measures and its resolution.
struct MeasuredPicture {
  MonoRaster raster;
  uint32_t dotsPerInch = 0;
};

// Runs the check on the session's settings. Without asIs the conversion runs as the print
// command runs it for a BMP file, with the open dialog of the session answering
// request.input; its last pass hands the result over instead of saving it. Integer errors of
// the settings are thrown as IntegerConversionError.
CheckOutcome RunCheck(Session& session, const CheckRequest& request);

// The report's lines and the JSON of a measured picture.
std::string CheckReport(const MeasuredPicture& picture, const WidthCheck& widths,
                        const CheckRequest& request);
std::string CheckJson(uint32_t dotsPerInch, const WidthCheck& widths);

}  // namespace pcb
