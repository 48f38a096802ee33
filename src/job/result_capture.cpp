/*
 * Runs the print command for its raster alone: one object answers its dialogs, questions and
 * message pump, and another takes the finished result in place of a file or printer. CaptureResult
 * wires both into a temporary session over its own copy of the settings, then reads back the last
 * status text and the cancel state. Both helpers hold references only, so they must not outlive
 * that call.
 */
#include "job/result_capture.h"

#include <utility>

#include "form/number_text.h"
#include "job/print_command.h"
#include "job/session.h"
#include "job/user_interface.h"

namespace pcb {
namespace {

class SourceAnswers final : public FileDialogs, public QuestionBox, public MessagePump {
 public:
  explicit SourceAnswers(const std::string& source) : source_(source) {}
  std::optional<std::string> runOpenDialog(const FileDialogSetup&) override { return source_; }
  // Never asked while the sink takes the result; cancelling keeps any file untouched.
  std::optional<std::string> runSaveDialog(const FileDialogSetup&) override { return {}; }
  bool askYesNo(std::string_view, std::string_view) override { return false; }
  void processPendingMessages() override {}

 private:
  const std::string& source_;
};

class KeepingSink final : public ResultSink {
 public:
  explicit KeepingSink(CapturedResult& out) : out_(out) {}
  bool replacesOutput() const override { return true; }
  void takeResult(const MonoRaster& raster, uint32_t dotsPerInch) override {
    out_.raster = raster;
    out_.dotsPerInch = dotsPerInch;
  }

 private:
  CapturedResult& out_;
};

}  // namespace

CapturedResult CaptureResult(WindowModel settings, const std::string& sourcePath,
                             PrintSystem& printers, PassProgress* progress,
                             const VectorFiles& vectorFiles) {
  // Has to come before the command runs, because its status texts are written into this copy and
  // an attached observer would be told of them.
  settings.setObserver(nullptr);
  CapturedResult out;
  SourceAnswers answers(sourcePath);
  KeepingSink sink(out);
  Session session{UserInterface{settings, answers, answers, answers, printers}, {}, false};
  session.progress = progress;
  session.resultSink = &sink;
  session.vectorFiles = vectorFiles;
  try {
    BMPDruckenClick(session);
    out.message = settings.text(Control::Meldung1);
  } catch (const IntegerConversionError& e) {
    out.message = e.what();
  }
  // A finished raster outweighs a late stop request: cancelled is set only when no raster came and
  // the watcher asks to stop.
  out.cancelled = !out.raster && progress != nullptr && progress->cancelRequested();
  return out;
}

// Changes the caller's model in place, so pass a copy where the typed values are still needed.
void SwitchOffCleanUp(WindowModel& settings) {
  settings.setChecked(Control::SpitzenTrennen, false);
  settings.setText(Control::SauberMinTVor, "0");
  settings.setText(Control::SauberMinT, "0");
  settings.setItemIndex(Control::PixelSetMode, -1);
  settings.setText(Control::WeissePixelUebernehmenT, "0");
  settings.setText(Control::MinimumWeissT, "0");
}

}  // namespace pcb
