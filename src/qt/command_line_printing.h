#pragma once
// The printers of `pcbprint print`: no dialog is shown; the print dialog is answered by the
// default printer, by a named CUPS queue, or by Qt's PDF printer writing a file.

#include <memory>

#include "job/print_system.h"

namespace pcb {

// Works without a display: it makes sure a QGuiApplication exists, on the offscreen platform
// when none is chosen and no display is there.
std::unique_ptr<PrintSystem> MakeCommandLinePrintSystem(const PrintTarget& target);

}  // namespace pcb
