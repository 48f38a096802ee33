#pragma once
// What lives as long as the application: the user interface it talks to, the path of the
// last saved result and the flag that shows the next loaded source's size.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "job/pass_hooks.h"
#include "job/vector_source.h"
#include "job/user_interface.h"
#include "form/window_model.h"

namespace pcb {

struct Session {
  UserInterface ui;
  std::string lastOutputFile;
  bool showSourceSize = false;
  // The window's passes: a drawing or plot opened by the first pass brings its size, as
  // "Größe aus Datei" would set it, before it is drawn.
  bool sizeFromDrawing = false;
  PassProgress* progress = nullptr;   // none: the command runs to its end unwatched
  ResultSink* resultSink = nullptr;   // none: the result is only saved or printed
  VectorFiles vectorFiles{};          // a sheet entry's outline, before the settings' own
  uint32_t plotPage = 1;              // the page of a PDF file that is drawn, from 1
  // The plot page last opened and trimmed, kept for the pass that follows the size taken from
  // it: finding a plot's artwork draws its whole page.
  struct OpenedPlot {
    std::string path;
    uint64_t contentHash = 0;  // of the file's bytes: the same path may hold another file
    uint32_t page = 0;
    std::optional<int32_t> threshold;
    bool trimmed = false;
    uint32_t dotsPerInch = 0;
    std::shared_ptr<const VectorPicture> drawing;
  };
  OpenedPlot openedPlot{};

  // Tells the watcher of the stage; true when the command is to stop before it.
  bool stopBefore(PassStage stage) {
    if (progress == nullptr) return false;
    progress->stageStarted(stage);
    return progress->cancelRequested();
  }

  WindowModel& window() { return ui.window; }
  // A status message replaces the caption of Meldung1 or Meldung2.
  void showStatus(Control label, std::string_view text) { ui.window.setText(label, text); }
};

// The window's creation handler: start values, empty status labels, no last result.
void FormCreate(Session& session);

}  // namespace pcb
