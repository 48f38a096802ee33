/*
 * Turns a file into the source of a pass. ObtainSource picks the path, reads the whole file and
 * lets SourceKindOf judge its bytes, never its name. Vector and plot files go to their own readers
 * and come back as a drawing; the rest is read as a picture with the black rule from Schwelle. A
 * failed step ends in an empty result once its message stands in Meldung1, so a caller need not
 * add one.
 */
#include "job/source_input.h"

#include <utility>

#include "io/whole_file.h"
#include "job/conversion_pass.h"
#include "job/status_texts.h"
#include "picture_io/source_reader.h"
#include "job/plot_source.h"
#include "job/vector_source.h"

namespace pcb {

FileDialogSetup SourceOpenDialogSetup() {
  FileDialogSetup setup{"*.bmp", "bmp", "Datei öffnen", {}};
  // Name filters match case-sensitively on most systems; files from other systems often
  // carry upper-case extensions.
  setup.nameFilters = {
      "Alle lesbaren Bilder (*.bmp *.BMP *.png *.PNG *.tif *.TIF *.tiff *.TIFF *.pbm *.PBM "
      "*.pgm *.PGM *.ppm *.PPM *.pnm *.PNM *.gbr *.GBR *.ger *.GER *.gtl *.GTL *.gbl *.GBL "
      "*.gm1 *.GM1 *.drl *.DRL *.xln *.XLN *.exc *.EXC *.pdf *.PDF *.svg *.SVG)",
      "BMP (*.bmp *.BMP)",
      "PNG (*.png *.PNG)",
      "TIFF (*.tif *.TIF *.tiff *.TIFF)",
      "PBM, PGM, PPM (*.pbm *.PBM *.pgm *.PGM *.ppm *.PPM *.pnm *.PNM)",
      "Gerber (*.gbr *.GBR *.ger *.GER *.gtl *.GTL *.gbl *.GBL *.gm1 *.GM1)",
      "Excellon-Bohrdatei (*.drl *.DRL *.xln *.XLN *.exc *.EXC)",
      "PDF (*.pdf *.PDF)",
      "SVG (*.svg *.SVG)",
  };
  return setup;
}

const char* PictureStatusMessage(PictureStatus status) {
  switch (status) {
    case PictureStatus::Ok:
      return nullptr;
    case PictureStatus::Unsupported:
      return kUnsupportedFormat;
    case PictureStatus::Damaged:
      return "Datei ist beschädigt oder unvollständig";
    case PictureStatus::TooLarge:
      return "Bild zu groß: je Richtung höchstens 65535 Punkte";
    case PictureStatus::NoMemory:
      return kNoMemory;
  }
  // Reached only by a value outside the enumeration. It still yields a text, because nullptr is
  // what callers take as success.
  return kUnsupportedFormat;
}

// Picture is the fallback, not a recognised form: bytes that neither test claims go to the picture
// reader, whose status then supplies the refusal. Vector is asked first, so it wins should both
// tests match.
SourceKind SourceKindOf(std::span<const uint8_t> bytes) {
  if (IsVectorFile(bytes)) return SourceKind::GerberOrDrill;
  if (IsPlotFile(bytes)) return SourceKind::Plot;
  return SourceKind::Picture;
}

SourceKind SourceKindOfFile(const std::string& path) {
  // The readers tell their formats within the first 64 KiB (an SVG's first element may follow
  // a long prologue; the others need a few kilobytes at most).
  constexpr std::size_t kKindBytes = 64 * 1024;
  return SourceKindOf(ReadFileStart(path, kKindBytes));
}

std::optional<SourceFile> ObtainSource(Session& session, const JobSettings& settings) {
  std::string path;
  // With LetztesFileLaden set but no last file yet, the dialog opens as if the setting were off.
  if (settings.LetztesFileLaden && !session.lastOutputFile.empty()) {
    path = session.lastOutputFile;
  } else {
    session.ui.pump.processPendingMessages();
    std::optional<std::string> chosen = session.ui.dialogs.runOpenDialog(SourceOpenDialogSetup());
    if (!chosen) {
      session.showStatus(Control::Meldung1, "Keine Datei wurde eingelesen");
      return std::nullopt;
    }
    path = std::move(*chosen);
  }

  WholeFile file = ReadWholeFile(path);
  const char* message = ReadStatusMessage(file.status);
  // An empty file can be read without error, so it needs its own text. The nullptr test comes
  // first so that a read failure, which may also leave no bytes, keeps its more exact message.
  if (message == nullptr && file.bytes.empty()) message = "Keine Daten im File";
  if (message != nullptr) {
    session.showStatus(Control::Meldung1, message);
    return std::nullopt;
  }
  SourceFile source;
  switch (SourceKindOf(file.bytes)) {
    case SourceKind::GerberOrDrill:
      source.drawing = ReadVectorSource(session, settings, file.bytes, path);
      if (!source.drawing) return std::nullopt;
      return source;
    case SourceKind::Plot:
      source.drawing = ReadPlotSource(session, file.bytes, path, settings);
      if (!source.drawing) return std::nullopt;
      return source;
    case SourceKind::Picture:
      break;
  }
  BlackRule rule;
  // Without a Schwelle the rule keeps its default threshold.
  if (settings.Schwelle) rule.threshold = static_cast<uint8_t>(*settings.Schwelle);
  // The bytes are moved into the reader; file.bytes must not be used after this.
  source.picture = ReadSourcePicture(std::move(file.bytes), rule);
  if (const char* refusal = PictureStatusMessage(source.picture.status)) {
    session.showStatus(Control::Meldung1, refusal);
    return std::nullopt;
  }
  // A hint, not a refusal: the first picture is still returned.
  if (source.picture.laterPagesIgnored) session.showStatus(Control::Meldung1, kLaterPagesIgnored);
  return source;
}

}  // namespace pcb
