/*
 * Builds the German hint texts that follow a command's messages and writes them to stderr. Where a
 * hint may not apply, its builder returns nothing, so a caller prints whatever comes back. The
 * file hints look at the file again after the failure and describe its state at that moment. The
 * shape hint repeats the target size computation to name the resulting dots.
 */
#include "cli/command_hints.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "form/job_settings.h"
#include "form/number_text.h"
#include "io/whole_file.h"
#include "picture_io/bmp_truncation.h"

namespace pcb {
namespace {

// Checked in this order, which is also the order of the hints.
constexpr Control kDecimalFields[] = {Control::Breite, Control::BrKorrekturT, Control::Hoehe,
                                      Control::HoKorrekturT};

// %.10g drops trailing zeros: 4.0 prints as 4, 4.50 as 4.5.
std::string NumberText(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.10g", v);
  return buffer;
}

// True also when `from` is the end of the text, so a number read to its last character passes.
bool OnlyBlanks(const std::string& text, std::size_t from) {
  return text.find_first_not_of(" \t", from) == std::string::npos;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

std::vector<std::string> NumberHints(const WindowModel& window) {
  std::vector<std::string> hints;
  for (const Control field : kDecimalFields) {
    const std::string& text = window.text(field);
    if (text.empty()) continue;
    const DecimalReading reading = ReadDecimal(text);
    // A reading that took nothing still gets a hint, as does one with more than blanks behind it:
    // '4,555' stops at the comma after one character.
    if (reading.consumed != 0 && OnlyBlanks(text, reading.consumed)) continue;
    std::string hint = std::string(InfoOf(field).name) + ": '" + text + "' wird als " +
                       NumberText(reading.value) + " gelesen";
    if (reading.consumed < text.size() && text[reading.consumed] == ',') {
      hint += "; Dezimalpunkt statt Komma";
    }
    hints.push_back(std::move(hint));
  }
  return hints;
}

std::optional<std::string> ShapeHint(const WindowModel& typed, const DotSize& source,
                                     ShapeOrigin origin) {
  const std::optional<double> deviation = AspectDeviation(typed, source);
  // The deviation is a fraction, so 0.05 is shown as 5 percent.
  if (!deviation || *deviation <= kAspectTolerance) return std::nullopt;
  const bool drawing = origin == ShapeOrigin::Drawing;
  const bool trimmed = origin == ShapeOrigin::TrimmedPicture;
  std::string hint = "Breite : Hoehe (" + typed.text(Control::Breite) + " : " +
                     typed.text(Control::Hoehe) + ") weicht um " +
                     DecimalCommaText(*deviation * 100, 2) + " % von der Form der " +
                     (drawing ? "Zeichnung" : "Vorlage") + " ab (" +
                     std::to_string(source.width) + " x " + std::to_string(source.height) +
                     " Punkte" + (trimmed ? " nach \"Weisser Umrand löschen\"" : "");
  // A field without a valid integer throws here; the hint then goes without the result size
  // instead of ending the command.
  try {
    const std::optional<TargetSize> target =
        ComputeTargetSize(ReadJobSettings(typed), static_cast<int32_t>(source.width),
                          static_cast<int32_t>(source.height));
    if (target) {
      hint += ", Ergebnis " + std::to_string(target->width) + " x " +
              std::to_string(target->height) + " Punkte";
    }
  } catch (const IntegerConversionError&) {
  }
  // A drawing keeps its shape at its own size, which applies without --set Breite/Hoehe.
  hint += std::string("): die Platine wird verzerrt. Die Form behält ") +
          (drawing ? "die Größe der Zeichnung (ohne --set Breite und Hoehe)"
                   : "--size-from-file") +
          ", oder Breite und Hoehe im Verhältnis " + std::to_string(source.width) + " : " +
          std::to_string(source.height) + (trimmed ? " der beschnittenen Vorlage" : "");
  return hint;
}

std::optional<std::string> OpenFailureHint(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return Quoted(path) + ": die Datei gibt es nicht";
  }
  if (status.type() == std::filesystem::file_type::directory) {
    return Quoted(path) + " ist ein Ordner, keine Datei";
  }
  // A trial opening lets the system itself decide about the permission.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr) {
    std::fclose(file);
    return std::nullopt;
  }
  // Copied at once, before building the strings can change errno.
  const int why = errno;
  if (why == EACCES || why == EPERM) return Quoted(path) + ": keine Leseberechtigung";
  return Quoted(path) + ": " + std::strerror(why);
}

// Reads the whole file again; one that cannot be read gives no hint here.
std::optional<std::string> TruncatedPictureHint(const std::string& path) {
  const WholeFile file = ReadWholeFile(path);
  if (file.status != ReadStatus::Ok) return std::nullopt;
  const std::optional<BmpShortfall> shortfall = BmpEndsEarly(file.bytes);
  if (!shortfall) return std::nullopt;
  return Quoted(path) + " ist beschädigt oder unvollständig: die BMP-Datei endet nach " +
         std::to_string(shortfall->bytes) + " Bytes, ihr Kopf verlangt " +
         std::to_string(shortfall->expected);
}

std::string OverwriteHint(const std::string& path) {
  return Quoted(path) + " gibt es schon; --yes überschreibt die Datei";
}

std::string PdfHint(const std::string& path) {
  std::error_code error;
  // Both steps work on the path's text, so the file need not exist; on an error the path is shown
  // as given.
  const std::filesystem::path whole = std::filesystem::absolute(path, error);
  return "die PDF-Datei ist " + (error ? path : whole.lexically_normal().string());
}

void PrintHint(const std::string& text) {
  std::fprintf(stderr, "%s%s\n", kHintPrefix, text.c_str());
  std::fflush(stderr);
}

}  // namespace pcb
