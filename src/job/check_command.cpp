/*
 * Measures the thinnest track and the narrowest gap of a picture and reports them as German text
 * and, on request, as JSON. RunCheck first gets a raster with its resolution through Measured,
 * which either reads the input unchanged or runs the whole conversion and catches its result in
 * the session's sink. The limits are then turned from millimetres into dots for CheckWidths, and
 * the widths found are turned back into millimetres for the texts. A refusal on the way travels as
 * a message in AsIsRead and ends as a CheckOutcome that names the file concerned.
 */
#include "job/check_command.h"

#include <cstdio>
#include <span>
#include <string_view>
#include <utility>

#include "filters/resample.h"
#include "form/job_settings.h"
#include "form/number_text.h"
#include "io/replacing_file.h"
#include "io/whole_file.h"
#include "job/conversion_pass.h"
#include "job/print_command.h"
#include "job/result_capture.h"
#include "job/source_input.h"
#include "job/status_texts.h"
#include "picture_io/resolution_units.h"
#include "picture_io/source_reader.h"

namespace pcb {
namespace {

struct AsIsRead {
  std::optional<MeasuredPicture> picture;
  std::string failure;  // when there is no picture
};

AsIsRead Refused(std::string_view message) { return AsIsRead{std::nullopt, std::string(message)}; }

// The input as it stands, at its own size; the resolution comes from the header of its
// source form (pixels per metre across, 0 says nothing).
AsIsRead ReadAsIs(const std::string& path, bool invert, BlackRule rule,
                  uint32_t fallbackDotsPerInch) {
  WholeFile file = ReadWholeFile(path);
  if (const char* message = ReadStatusMessage(file.status)) return Refused(message);
  PictureRead read = ReadSourcePicture(std::move(file.bytes), rule);
  if (const char* refusal = PictureStatusMessage(read.status)) return Refused(refusal);
  SourceBitmap source = std::move(read.source);
  if (!source.hasHeader()) return Refused(kUnsupportedFormat);
  // The size has to be filled in before IsReadableSource judges it, and only after that check are
  // width() and height() used to allocate the raster.
  FillInImageSize(source);
  if (!IsReadableSource(source)) return Refused(kUnsupportedFormat);
  const uint32_t perMetre = source.xPixelsPerMetre();
  MeasuredPicture picture;
  // The header's value wins, and DotProInch stands in only when the header gives 0. For example,
  // 23622 pixels per metre is 599.9988 dots per inch, so 600.
  picture.dotsPerInch = perMetre == 0 ? fallbackDotsPerInch : NearestDotsPerInch(perMetre);
  if (picture.dotsPerInch == 0) {
    return Refused("keine Auflösung im Dateikopf und DotProInch ist 0");
  }
  // The raster has the source's own size, so the resampling does no scaling here and only turns
  // the source into black and white dots, inverted if asked.
  picture.raster = MonoRaster(static_cast<uint32_t>(source.width()),
                              static_cast<uint32_t>(source.height()));
  ResampleSettings settings;
  settings.invert = invert;
  ResampleToRaster(source, picture.raster, settings);
  return AsIsRead{std::move(picture), {}};
}

// The conversion as the print command runs it for a BMP file; its result instead of a file.
AsIsRead Converted(Session& session) {
  WindowModel& window = session.ui.window;
  window.setChecked(Control::NurBMPFile, true);
  ResultCopy result;
  result.replaces = true;
  // While the sink is set, the last pass puts its raster into this local result instead of saving
  // a file, and PassOutcome::Captured tells that it did so.
  session.resultSink = &result;
  const PassOutcome outcome = BMPDruckenClick(session);
  session.resultSink = nullptr;
  if (outcome != PassOutcome::Captured || !result.raster) {
    // The conversion reports through Meldung1, so the text it left there becomes the failure
    // message.
    return Refused(window.text(Control::Meldung1));
  }
  return AsIsRead{MeasuredPicture{std::move(*result.raster), result.dotsPerInch}, {}};
}

AsIsRead Measured(Session& session, const CheckRequest& request) {
  if (!request.asIs) return Converted(session);
  const WindowModel& window = session.ui.window;
  const auto dpi = static_cast<uint32_t>(ParseStrictInteger(window.text(Control::DotProInch)));
  BlackRule rule;
  // An empty Schwelle keeps the default of BlackRule. The range is checked on the int32_t, because
  // the cast to uint8_t would turn 256 into 0.
  if (!window.text(Control::Schwelle).empty()) {
    const int32_t threshold = ParseStrictInteger(window.text(Control::Schwelle));
    if (threshold < 0 || threshold > 255) return Refused(kThresholdOutOfRange);
    rule.threshold = static_cast<uint8_t>(threshold);
  }
  return ReadAsIs(request.input, window.checked(Control::Invers), rule, dpi);
}

std::string Millimetres(uint32_t dots, uint32_t dotsPerInch, char point) {
  char text[64];
  // dotsPerInch must not be 0; RunCheck refuses that beforehand. 5 dots at 600 dpi give 5 * 25.4 /
  // 600 = 0.2117, which the report shows as 0,2117 and the JSON as 0.2117.
  std::snprintf(text, sizeof text, "%.4f", dots * kMillimetresPerInch / dotsPerInch);
  std::string s = text;
  for (char& c : s) {
    if (c == '.') c = point;
  }
  return s;
}

std::string LimitText(double mm) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", mm);
  std::string s = text;
  for (char& c : s) {
    if (c == '.') c = ',';
  }
  return s;
}

std::string ReportLine(std::string_view name, std::string_view none, const WidthMeasure& m,
                       uint32_t dotsPerInch, double limitMm) {
  std::string line(name);
  line += ": ";
  // There is no narrowest point when there was nothing to measure, such as a track in an all-white
  // picture. The line then carries the given text, and the count of places still follows.
  if (!m.narrowest) {
    line += none;
  } else {
    const NarrowestPoint& n = *m.narrowest;
    line += "schmalste Stelle " + CountText(n.width, "Punkt", "Punkte") + " = " +
            Millimetres(n.width, dotsPerInch, ',') + " mm bei x " + std::to_string(n.x) +
            ", y " + std::to_string(n.y);
  }
  line += "; " + CountText(m.placesBelow.size(), "Stelle", "Stellen") + " unter " +
          LimitText(limitMm) + " mm\n";
  return line;
}

std::string JsonPart(const WidthMeasure& m, uint32_t dotsPerInch) {
  std::string json = "{\"min_dots\": ";
  // Without a narrowest point the three values become null but their keys stay, so a reader of the
  // JSON finds the same structure either way.
  if (!m.narrowest) {
    json += "null, \"min_mm\": null, \"at\": null";
  } else {
    const NarrowestPoint& n = *m.narrowest;
    json += std::to_string(n.width) + ", \"min_mm\": " + Millimetres(n.width, dotsPerInch, '.') +
            ", \"at\": [" + std::to_string(n.x) + ", " + std::to_string(n.y) + "]";
  }
  return json + ", \"places_below\": " + std::to_string(m.placesBelow.size()) + "}";
}

bool WriteJson(const std::string& path, const std::string& json) {
  std::optional<ReplacingFile> file = ReplacingFile::open(path);
  if (!file) return false;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(json.data()),
                                       json.size());
  // A short write fails the comparison and skips commit(), so incomplete JSON does not replace an
  // existing file.
  return file->write(bytes) == bytes.size() && file->commit();
}

CheckOutcome Failed(std::string file, std::string message) {
  CheckOutcome outcome;
  outcome.failure = CheckFailure{std::move(file), std::move(message)};
  return outcome;
}

}  // namespace

std::string CheckReport(const MeasuredPicture& picture, const WidthCheck& widths,
                        const CheckRequest& request) {
  const uint32_t dpi = picture.dotsPerInch;
  std::string report = "Geprüft: " + std::to_string(picture.raster.width()) + " x " +
                       std::to_string(picture.raster.height()) + " Punkte bei " +
                       std::to_string(dpi) + " dpi\n";
  report += ReportLine("Leiterbahn", "keine (kein Schwarz im Bild)", widths.track, dpi,
                       request.minTrackMm);
  report += ReportLine("Abstand", "keiner (kein Weiß zwischen schwarzen Flächen)", widths.gap,
                       dpi, request.minGapMm);
  return report;
}

std::string CheckJson(uint32_t dotsPerInch, const WidthCheck& widths) {
  return "{\"dpi\": " + std::to_string(dotsPerInch) +
         ", \"track\": " + JsonPart(widths.track, dotsPerInch) +
         ", \"gap\": " + JsonPart(widths.gap, dotsPerInch) + "}\n";
}

CheckOutcome RunCheck(Session& session, const CheckRequest& request) {
  AsIsRead read = Measured(session, request);
  if (!read.picture) return Failed(request.input, std::move(read.failure));
  const MeasuredPicture& picture = *read.picture;
  // Converted passes its resolution on unchecked, while ReadAsIs refuses 0 itself. The test must
  // stay ahead of the texts, which divide by dotsPerInch.
  if (picture.dotsPerInch == 0) {
    return Failed(request.input, "DotProInch ist 0: keine Angabe in mm möglich");
  }
  // The limits stay fractional: 0.2 mm at 600 dpi is 0.2 * 600 / 25.4 = 4.72 dots, with no
  // rounding to whole dots before CheckWidths.
  const double dotsPerMm = picture.dotsPerInch / kMillimetresPerInch;
  const WidthCheck widths =
      CheckWidths(picture.raster, request.minTrackMm * dotsPerMm, request.minGapMm * dotsPerMm);
  // Written before the report is built, so a failure here returns no report and names the JSON
  // file instead of the input.
  if (request.jsonFile && !WriteJson(*request.jsonFile, CheckJson(picture.dotsPerInch, widths))) {
    return Failed(*request.jsonFile, "Datei kann nicht geschrieben werden");
  }
  CheckOutcome outcome;
  outcome.report = CheckReport(picture, widths, request);
  // One place below either limit is enough for status 3.
  const bool below = !widths.track.placesBelow.empty() || !widths.gap.placesBelow.empty();
  outcome.status = below ? 3 : 0;
  return outcome;
}

}  // namespace pcb
