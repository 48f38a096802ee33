/*
 * Passes the words after the program name to RunCommandLine and returns its status. With Qt, an
 * empty list opens the main window and printing uses a Qt print system; without Qt it gets
 * NoPrintSystem.
 */
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "output/print_system.h"

#ifdef PCBPRINT_HAVE_QT
#include "app/qt/command_line_printing.h"
#include "app/qt/main_window_app.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#ifdef PCBPRINT_HAVE_QT
  if (args.empty()) return RunMainWindow(argc, argv);
  return pcb::RunCommandLine(args, [](const pcb::PrintTarget& target) {
    return MakeCommandLinePrintSystem(target);
  });
#else
  return pcb::RunCommandLine(args, [](const pcb::PrintTarget&) {
    return std::make_unique<pcb::NoPrintSystem>();
  });
#endif
}
