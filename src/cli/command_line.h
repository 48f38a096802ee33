#pragma once
// The command line: `pcbprint convert ...` and `pcbprint print ...` run the print command,
// `pcbprint calibrate ...` prints the calibration page or computes factors from it,
// without a window, answering its dialogs from the arguments.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "job/print_system.h"

namespace pcb {

using PrintSystemFactory = std::function<std::unique_ptr<PrintSystem>(const PrintTarget&)>;

// args without the program name. Returns the exit status: 0 saved or printed, 1 ended with a
// failure message, 2 usage or integer conversion error.
int RunCommandLine(const std::vector<std::string>& args, const PrintSystemFactory& makePrinters);

}  // namespace pcb
