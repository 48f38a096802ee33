/*
 * Works out the size texts at which a file's content comes out at its own size and puts them into
 * the window's width and height fields. A drawing is measured by its box at the job's resolution,
 * a picture by its dots and the resolution stored in its file. Both ways of loading end in
 * SetSizeFromDrawing when they yield a drawing; pictures are handled in SizeFromFileClick alone.
 * SizeTextForDots makes the texts for both kinds, and results and refusals found here are shown in
 * Meldung1.
 */
#include "job/size_from_file.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "form/job_settings.h"
#include "form/number_text.h"
#include "filters/white_border.h"
#include "job/conversion_pass.h"
#include "io/whole_file.h"
#include "job/plot_source.h"
#include "job/source_input.h"
#include "job/vector_source.h"

namespace pcb {
namespace {

// Limits the search in SizeTextForDots and is also the precision of its fallback text.
constexpr int kMostDecimals = 12;

// Zeros are stripped only behind a decimal point, so 300 with no decimals stays "300", while
// "2.00" loses its zeros and then the bare point and becomes "2".
std::string Fixed(double value, int decimals) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  std::string s(text, end);
  // Trailing zeros say nothing; "3.50" reads as "3.5" does.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// Tests a candidate by parsing the text and running it through ComputeTargetSize with both
// corrections at 1.0, so the rounding and truncation there decide, not a second formula here. Both
// sides get the same value, and only the width is compared.
bool GivesDots(const std::string& text, uint32_t dots, uint32_t dotsPerInch, bool millimetres) {
  JobSettings s;
  s.Breite = ParseDecimal(text);
  s.Hoehe = s.Breite;
  s.BrKorrekturT = 1.0;
  s.HoKorrekturT = 1.0;
  s.DotProInch = dotsPerInch;
  s.MM_INCH = millimetres ? SizeUnit::Millimetres : SizeUnit::Inches;
  const std::optional<TargetSize> size = ComputeTargetSize(s, 1, 1);
  return size && size->width == dots;
}

std::string DpiText(double dpi) {
  return dpi == std::round(dpi) ? Fixed(dpi, 0) : Fixed(dpi, 2);
}

}  // namespace

std::string SizeTextForDots(uint32_t dots, double dotsPerInch, bool millimetres) {
  const double size = dots / dotsPerInch * (millimetres ? kMillimetresPerInch : 1.0);
  // GivesDots needs the resolution as a uint32_t; the bound of 2^32 keeps the cast below defined.
  // A fractional resolution such as 96.012 skips the search and gets six decimals, unchecked.
  const bool whole = dotsPerInch == std::round(dotsPerInch) && dotsPerInch >= 1 &&
                     dotsPerInch < 4294967296.0;
  if (!whole) return Fixed(size, 6);
  const auto dpi = static_cast<uint32_t>(dotsPerInch);
  // The truncation after the float rounding wants a size at or a little above the exact one;
  // the rounded text is tried first because it is the one a person would write.
  for (int decimals = 1; decimals <= kMostDecimals; ++decimals) {
    // Takes the first text that gives the dots back, so fewer decimals win. For 1000 dots at 600
    // dpi the size is 42.3333 mm: 42.3 gives 999 dots and 42.4 gives 1001, then 42.33 gives 999
    // and 42.34 gives 1000, which is returned. The third candidate is one step higher for when
    // rounding already went up or the size is exact, where the second equals the first.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(size * scale);
    for (const double candidate :
         {rounded / scale, std::ceil(size * scale) / scale, (rounded + 1) / scale}) {
      const std::string text = Fixed(candidate, decimals);
      if (GivesDots(text, dots, dpi, millimetres)) return text;
    }
  }
  return Fixed(size, kMostDecimals);
}

SizeOutcome SetSizeFromDrawing(Session& session, const JobSettings& settings, const VectorPicture& drawing) {
  WindowModel& window = session.window();
  const bool millimetres = settings.MM_INCH == SizeUnit::Millimetres;
  // A drawing's size is its box: the texts that give its dots at DotProInch.
  const DrawingBox box = drawing.box();
  const std::optional<uint32_t> width = BoxSideInDots(box.widthMm, settings.DotProInch);
  const std::optional<uint32_t> height = BoxSideInDots(box.heightMm, settings.DotProInch);
  // Both sides are checked before either field is written, so a refused drawing leaves the
  // window's size as it was.
  if (!width || !height) {
    session.showStatus(Control::Meldung1, kTargetOutOfRange);
    return SizeOutcome::Failed;
  }
  const std::string widthText = SizeTextForDots(*width, settings.DotProInch, millimetres);
  const std::string heightText = SizeTextForDots(*height, settings.DotProInch, millimetres);
  // Only the window's fields change; the settings passed in keep the old size and must be read
  // again to see the new one.
  window.setText(Control::Breite, widthText);
  window.setText(Control::Hoehe, heightText);
  session.showStatus(Control::Meldung1, "Größe aus der Zeichnung: " + Fixed(box.widthMm, 3) + " x " +
                                            Fixed(box.heightMm, 3) + " mm = " + std::to_string(*width) +
                                            " x " + std::to_string(*height) + " Punkte bei " +
                                            std::to_string(settings.DotProInch) + " dpi");
  return SizeOutcome::Set;
}

std::optional<SizeOutcome> SizeFromDrawingFile(Session& session, const std::string& path) {
  const WholeFile file = ReadWholeFile(path);
  // An empty result means that the file could not be read or is no drawing, and no message is
  // shown here; Failed is kept for a drawing whose size could not be taken.
  if (file.status != ReadStatus::Ok) return std::nullopt;
  const bool vector = IsVectorFile(file.bytes);
  if (!vector && !IsPlotFile(file.bytes)) return std::nullopt;
  const JobSettings settings = ReadJobSettings(session.window());
  // The threshold matters only for a plot here, so a vector file is measured even when the
  // threshold is out of range. A missing threshold passes.
  if (!vector && settings.Schwelle && (*settings.Schwelle < 0 || *settings.Schwelle > 255)) {
    session.showStatus(Control::Meldung1, kThresholdOutOfRange);
    return SizeOutcome::Failed;
  }
  // A plot's size is that of its artwork, trimmed as the pass will trim it.
  const std::shared_ptr<const VectorPicture> drawing =
      vector ? ReadVectorSource(session, settings, file.bytes, path)
             : ReadPlotSource(session, file.bytes, path, settings);
  if (!drawing) return SizeOutcome::Failed;
  return SetSizeFromDrawing(session, settings, *drawing);
}

SizeOutcome SizeFromFileClick(Session& session) {
  WindowModel& window = session.window();
  const JobSettings settings = ReadJobSettings(window);
  if (settings.Schwelle && (*settings.Schwelle < 0 || *settings.Schwelle > 255)) {
    session.showStatus(Control::Meldung1, kThresholdOutOfRange);
    return SizeOutcome::Failed;
  }
  std::optional<SourceFile> loaded = ObtainSource(session, settings);
  if (!loaded) return SizeOutcome::Failed;
  const bool millimetres = settings.MM_INCH == SizeUnit::Millimetres;
  // From here on the source is a picture: the code below relies on a source without a drawing
  // holding one.
  if (loaded->drawing) return SetSizeFromDrawing(session, settings, *loaded->drawing);
  std::optional<PictureRead> picture = std::move(loaded->picture);
  // Has its own outcome, so a caller can tell a picture without a stored resolution from one that
  // failed. The size fields are still untouched.
  if (!picture->resolution) {
    session.showStatus(Control::Meldung1, kNoResolution);
    return SizeOutcome::NoResolution;
  }
  SourceBitmap& source = picture->source;
  if (!source.hasHeader() || !FixUpSource(source, settings)) {
    session.showStatus(Control::Meldung1, kUnsupportedFormat);
    return SizeOutcome::Failed;
  }
  // The size the pass will see: trimmed as the first pass of a command trims.
  if (settings.WeissLoeschen) TrimWhiteBorderForResampling(source, window.checked(Control::Invers));
  // Read only after the trimming above, which can make the picture smaller.
  const auto width = static_cast<uint32_t>(source.width());
  const auto height = static_cast<uint32_t>(source.height());
  const FileResolution dpi = *picture->resolution;
  // Each side uses the resolution of its own axis, as the two may differ.
  const std::string widthText = SizeTextForDots(width, dpi.x, millimetres);
  const std::string heightText = SizeTextForDots(height, dpi.y, millimetres);
  window.setText(Control::Breite, widthText);
  window.setText(Control::Hoehe, heightText);

  std::string message = "Größe aus der Datei: " + std::to_string(width) + " x " +
                        std::to_string(height) + " Punkte bei " + DpiText(dpi.x) +
                        (dpi.x == dpi.y ? "" : " x " + DpiText(dpi.y)) + " dpi = " + widthText +
                        " x " + heightText + (millimetres ? " mm" : " Zoll");
  for (const double d : {dpi.x, dpi.y}) {
    // 96 dpi stored in pixels per metre reads back as 96.012.
    if (std::fabs(d - 72) < 0.05 || std::fabs(d - 96) < 0.05) {
      // Rounding makes the hint name 96 where the text before it shows 96.01. The break keeps the
      // hint from appearing twice when both axes match.
      message += "; " + DpiText(std::round(d)) +
                 " dpi ist meist nur die Vorgabe eines Programms, nicht die Auflösung der "
                 "Vorlage: bitte prüfen";
      break;
    }
  }
  session.showStatus(Control::Meldung1, message);
  return SizeOutcome::Set;
}

}  // namespace pcb
