#pragma once
// The command line: `pcbprint convert ...` and `pcbprint print ...` run the print command
// without a window, answering its dialogs from the arguments.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/print_system.h"

namespace pcb {

// Where `pcbprint print` sends its page: the default printer, the queue `printerName`, or,
// with `pdfPath`, a PDF file on an A4 page.
struct PrintTarget {
  std::string printerName;
  std::string pdfPath;
};

using PrintSystemFactory = std::function<std::unique_ptr<PrintSystem>(const PrintTarget&)>;

// args without the program name. Returns the exit status: 0 saved or printed, 1 ended with a
// failure message, 2 usage or integer conversion error.
int RunCommandLine(const std::vector<std::string>& args, const PrintSystemFactory& makePrinters);

}  // namespace pcb
