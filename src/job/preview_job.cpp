/*
 * Runs the print command's passes on a private copy of the settings and captures the resulting
 * raster instead of saving or printing it. When changes are wanted, a second run with the clean-up
 * switched off supplies the raster to compare with. PreviewProgress sits between the first run and
 * the caller's progress object to pick up the source size, from which the aspect deviations are
 * computed. Only the first run decides between success and failure; a cancel in either run cancels
 * the preview.
 */
#include "job/preview_job.h"

#include <cmath>
#include <utility>

#include "form/job_settings.h"
#include "form/number_text.h"
#include "job/print_system.h"
#include "job/result_capture.h"
#include "job/source_input.h"

namespace pcb {
namespace {

// Passes the caller's cancel request and stages through and keeps the first pass's source
// size.
class PreviewProgress final : public PassProgress {
 public:
  explicit PreviewProgress(PassProgress* outer) : outer_(outer) {}
  void passStarted(unsigned pass, unsigned passes) override {
    if (outer_ != nullptr) outer_->passStarted(pass, passes);
  }
  void stageStarted(PassStage stage) override {
    if (outer_ != nullptr) outer_->stageStarted(stage);
  }
  bool cancelRequested() override { return outer_ != nullptr && outer_->cancelRequested(); }
  void sourcePrepared(int32_t width, int32_t height) override {
    // Later passes of a loop report the size of an intermediate result, so only the first report
    // is kept.
    if (!sourceSize) sourceSize = DotSize{width, height};
  }

  std::optional<DotSize> sourceSize;

 private:
  PassProgress* outer_;
};

// Narrows to eight bits as BMPDruckenClick does, so that the count shown is the count run: 256
// becomes 0 and gives 1, 300 gives 44. A text that is no integer counts as 1 here instead of
// throwing.
unsigned PassCount(const WindowModel& w) {
  try {
    const auto low = static_cast<uint8_t>(
        static_cast<uint32_t>(ParseStrictInteger(w.text(Control::LoopAnzahlE))));
    return low <= 1 ? 1u : low;
  } catch (const IntegerConversionError&) {
    return 1;
  }
}


}  // namespace

PreviewResult RunPreview(const PreviewRequest& request, PassProgress* progress) {
  WindowModel settings = request.settings;
  // Detached before the first change below, so that no observer copied along with the settings
  // hears of them.
  settings.setObserver(nullptr);
  // The preview shows the picture as saved; a printing command would turn it only to fit the
  // page, and ignores the turn option.
  if (!settings.checked(Control::NurBMPFile)) settings.setChecked(Control::Dreh90Grad, false);
  // Set only after the check above, which needs the user's own choice.
  settings.setChecked(Control::NurBMPFile, true);

  PreviewResult out;
  out.passes = PassCount(settings);
  // For Gerber and drill sources this stays false even with WeissLoeschen ticked.
  out.trimmed = settings.checked(Control::WeissLoeschen) &&
                SourceKindOfFile(request.sourcePath) != SourceKind::GerberOrDrill;

  NoPrintSystem noPrinters;
  PreviewProgress watch(progress);
  // The settings are still needed for the deviations and the second run, so they are not moved in
  // here.
  CapturedResult main = CaptureResult(settings, request.sourcePath, noPrinters, &watch);
  out.sourceSize = watch.sourceSize;
  if (!main.raster) {
    out.outcome = main.cancelled ? PreviewOutcome::Cancelled : PreviewOutcome::Failed;
    out.message = std::move(main.message);
    return out;
  }
  out.result = std::move(*main.raster);
  out.dotsPerInch = main.dotsPerInch;
  if (out.sourceSize) {
    out.aspectDeviation = AspectDeviation(settings, *out.sourceSize);
    out.turnedAspectDeviation =
        AspectDeviation(settings, DotSize{out.sourceSize->height, out.sourceSize->width});
  }

  if (request.withChanges) {
    WindowModel plain = settings;
    SwitchOffCleanUp(plain);
    CapturedResult reference = CaptureResult(std::move(plain), request.sourcePath, noPrinters,
                                             progress);
    if (reference.cancelled) {
      out.outcome = PreviewOutcome::Cancelled;
      return out;
    }
    // A failed comparison run does not fail the preview: the result is still shown, with the
    // reason in the note.
    if (!reference.raster) {
      out.referenceNote = reference.message;
    } else if (reference.raster->width() != out.result.width() ||
               reference.raster->height() != out.result.height()) {
      out.referenceNote = "ohne Bereinigung " + std::to_string(reference.raster->width()) +
                          " x " + std::to_string(reference.raster->height()) +
                          " Punkte: Änderungen nicht vergleichbar";
    } else {
      // Changes are counted dot by dot only between equal sizes, and before the move below takes
      // the reference raster away.
      out.changes = CountChanges(out.result, *reference.raster);
      out.reference = std::move(reference.raster);
    }
  }
  out.outcome = PreviewOutcome::Shown;
  return out;
}

}  // namespace pcb
