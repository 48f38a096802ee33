/*
 * Shows what the clean-up changed, by comparing a command's result with the same command run
 * without clean-up. WriteChangesOfCommand gets the reference raster from a second conversion,
 * WriteChangesPicture compares the two rasters row by row into a PNG, and ChangesFailureMessage
 * puts a failed outcome into German. Dots are compared by position, so both rasters must have the
 * same size.
 */
#include "job/changes_picture.h"

#include <optional>
#include <utility>

#include "filters/changes.h"
#include "io/replacing_file.h"
#include "picture_io/png_writer.h"
#include "picture_io/result_bitmap.h"

namespace pcb {
namespace {

std::string SizeText(const MonoRaster& r) {
  return std::to_string(r.width()) + " x " + std::to_string(r.height());
}

}  // namespace

ChangesOutcome WriteChangesPicture(const std::string& path, const MonoRaster& result,
                                   const MonoRaster& reference, uint32_t dotsPerInch) {
  // Checked before the file is opened, so differing sizes leave the path untouched. The row
  // callback relies on it too: it reads row y of both rasters at the result's width.
  if (result.width() != reference.width() || result.height() != reference.height()) {
    return ChangesOutcome::SizesDiffer;
  }
  std::optional<ReplacingFile> file = ReplacingFile::open(path);
  if (!file) return ChangesOutcome::WriteFailed;
  const bool written = WriteRgbPng(
      *file, result.width(), result.height(), PixelsPerMetre(dotsPerInch),
      [&](uint32_t y, std::span<uint8_t> rgb) {
        ChangesRow(result.row(y), reference.row(y), result.width(), rgb);
      });
  // commit() runs only when WriteRgbPng has succeeded, so a half-written picture never takes the
  // place of an existing file.
  return written && file->commit() ? ChangesOutcome::Written : ChangesOutcome::WriteFailed;
}

std::string ChangesFailureMessage(ChangesOutcome outcome, const std::string& path,
                                  const MonoRaster& result, const MonoRaster& reference) {
  switch (outcome) {
    case ChangesOutcome::Written:
      return {};
    case ChangesOutcome::SizesDiffer:
      return "Änderungsbild " + path + " nicht erzeugt: das Ergebnis hat " + SizeText(result) +
             " Punkte, ohne Bereinigung " + SizeText(reference) + " Punkte";
    case ChangesOutcome::WriteFailed:
      return "Änderungsbild " + path + " konnte nicht geschrieben werden";
  }
  return {};
}

std::optional<std::string> WriteChangesOfCommand(const std::string& path,
                                                 const WindowModel& before,
                                                 const std::string& input, PrintSystem& printers,
                                                 const ResultCopy& result,
                                                 const VectorFiles& vectorFiles) {
  // SwitchOffCleanUp changes the model it is given, so it works on a copy and the caller's
  // settings stay as they were.
  WindowModel plain = before;
  SwitchOffCleanUp(plain);
  const CapturedResult reference =
      CaptureResult(std::move(plain), input, printers, nullptr, vectorFiles);
  if (!result.raster || !reference.raster) {
    return "Änderungsbild " + path + " nicht erzeugt: " + reference.message;
  }
  const ChangesOutcome outcome =
      WriteChangesPicture(path, *result.raster, *reference.raster, result.dotsPerInch);
  if (outcome == ChangesOutcome::Written) return std::nullopt;
  return ChangesFailureMessage(outcome, path, *result.raster, *reference.raster);
}

}  // namespace pcb
