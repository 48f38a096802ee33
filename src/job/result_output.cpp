#include "job/result_output.h"

#include <new>
#include <optional>
#include <string>

#include "filters/mirror_turn.h"
#include "io/replacing_file.h"
#include "io/whole_file.h"
#include "job/status_texts.h"
#include "picture_io/result_bitmap.h"

namespace pcb {
namespace {

PassOutcome Fail(Session& session, const char* message) {
  session.showStatus(Control::Meldung1, message);
  return PassOutcome::Failed;
}

// `writeResult(file)` writes the whole result into the file; false when the file refused bytes.
template <class WriteResult>
PassOutcome SaveToChosenFile(Session& session, WriteResult&& writeResult) {
  const FileDialogSetup setup{".bmp", "BMP", "Ergebnis als Datei abspeichern"};
  session.ui.pump.processPendingMessages();
  const std::optional<std::string> path = session.ui.dialogs.runSaveDialog(setup);
  if (!path) return Fail(session, "BMP File wurde nicht erzeugt");

  if (FileExists(*path) &&
      !session.ui.question.askYesNo(kReplaceQuestion, kReplaceCaption)) {
    return Fail(session, "BMP wurde nicht abgespeichert");
  }

  // The result goes into a temporary file that replaces the old one only when complete, so a
  // failing disk never leaves a damaged or half-written result behind.
  std::optional<ReplacingFile> file = ReplacingFile::open(*path);
  if (!file) return Fail(session, "Fehler bei Fileöffnung!");
  if (!writeResult(*file) || !file->commit()) {
    return Fail(session, "Fehler beim Schreiben im File");
  }

  session.showStatus(Control::Meldung1, "BMP Bild wurde gespeichert im File " + *path);
  session.lastOutputFile = *path;
  return PassOutcome::Saved;
}

}  // namespace

PassOutcome OutputResultBitmap(Session& session, MonoRaster& raster, uint8_t passCode,
                               uint32_t dotsPerInch, bool turn, PassHandover& handover) {
  const bool lastPass = passCode == kOnlyPass || passCode == kLastPassOfLoop;
  // Only a result sink needs the turned raster itself; the next pass and the file get the result
  // encoded turned, made in one step. Short of memory for that block, the steps below are taken
  // and say where memory ran out.
  if (turn && (!lastPass || session.resultSink == nullptr)) {
    std::optional<ByteBlock> block;
    try {
      block = EncodeQuarterTurnedResult(raster, dotsPerInch);
    } catch (const std::bad_alloc&) {
    }
    if (block) {
      SwapSizeTexts(session.window());
      if (!lastPass) {
        handover.block = std::move(*block);
        return PassOutcome::HandedOver;
      }
      return SaveToChosenFile(session,
                              [&](ByteSink& file) { return file.write(*block) == block->size(); });
    }
  }
  if (turn) {
    try {
      raster = QuarterTurn(raster);
    } catch (const std::bad_alloc&) {
      return Fail(session, kNoMemory);
    }
    SwapSizeTexts(session.window());
  }

  if (lastPass) {
    if (ResultSink* sink = session.resultSink) {
      sink->takeResult(raster, dotsPerInch);
      if (sink->replacesOutput()) return PassOutcome::Captured;
    }
    return SaveToChosenFile(
        session, [&](ByteSink& file) { return EncodeResultBitmap(raster, dotsPerInch, file); });
  }

  try {
    handover.block = EncodeResultBitmapToMemory(raster, dotsPerInch);
  } catch (const std::bad_alloc&) {
    handover.block.clear();
    return Fail(session, kNoMemory);
  }
  return PassOutcome::HandedOver;
}

}  // namespace pcb
