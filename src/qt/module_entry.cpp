// The two entry points of the Qt module. The program loads the module only for the window and
// for printing, so that converting from the command line starts without loading Qt.
#include "qt/command_line_printing.h"
#include "qt/main_window_app.h"
#include "job/qt_module.h"

extern "C" {

__attribute__((visibility("default"))) int pcbprint_qt_run_main_window(int argc, char** argv) {
  return RunMainWindow(argc, argv);
}

__attribute__((visibility("default"))) pcb::PrintSystem* pcbprint_qt_make_print_system(
    const pcb::PrintTarget* target) {
  return pcb::MakeCommandLinePrintSystem(*target).release();
}

}  // extern "C"
