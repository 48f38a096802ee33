#pragma once
// What lives as long as the application: the user interface it talks to, the path of the
// last saved result and the flag that shows the next loaded source's size.

#include <string>
#include <string_view>

#include "job/user_interface.h"
#include "form/window_model.h"
#include "raster/mono_raster.h"

namespace pcb {

// The finished result of a command's last pass, taken instead of a file when a caller wants
// to look at it without saving anything.
struct ResultCapture {
  MonoRaster raster;
  uint32_t dotsPerInch = 0;
  bool taken = false;
};

struct Session {
  UserInterface ui;
  std::string lastOutputFile;
  bool showSourceSize = false;
  ResultCapture* capture = nullptr;

  WindowModel& window() { return ui.window; }
  // A status message replaces the caption of Meldung1 or Meldung2.
  void showStatus(Control label, std::string_view text) { ui.window.setText(label, text); }
};

// The window's creation handler: start values, empty status labels, no last result.
void FormCreate(Session& session);

}  // namespace pcb
