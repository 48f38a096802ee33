#pragma once
// The command line: `pcbprint convert ...` and `pcbprint print ...` run the print command,
// `pcbprint calibrate ...` prints the calibration page or computes factors from it, and
// `pcbprint check ...` measures a result, without a window, answering its dialogs from the
// arguments. It parses a verb and its options and hands the work to the job layer.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "job/print_system.h"

namespace pcb {

using PrintSystemFactory = std::function<std::unique_ptr<PrintSystem>(const PrintTarget&)>;

// Whether a word is a command or "help": the program never opens such a word as a file.
bool IsCommandWord(std::string_view word);

// args without the program name. Returns the exit status: 0 saved or printed, 1 ended with a
// failure message, 2 usage or integer conversion error.
int RunCommandLine(const std::vector<std::string>& args, const PrintSystemFactory& makePrinters);

}  // namespace pcb
