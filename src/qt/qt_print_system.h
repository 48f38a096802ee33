#pragma once
// The printer behind the core's PrintSystem: CUPS for the default printer check, Qt's print
// dialog and QPrinter for the page.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "job/print_system.h"

class QImage;
class QPrinter;
class QWidget;

namespace pcb {

// The CUPS destination `name`, or the user's default destination when `name` is empty (as
// lpoptions, PRINTER and LPDEST set it), if it accepts jobs and is not stopped. Null when there
// is no such destination, its name is too long, or it cannot take a job now.
std::unique_ptr<PrinterHandle> OpenCupsPrinter(const std::string& name);

// Prepares a chosen printer for a page at exact scale: the printable area becomes the device's
// own (Qt's default margins are wider) and CUPS is told not to scale the page.
void PrepareForExactScale(QPrinter& printer);

// A 1-bit BMP as a Format_Mono image with the colour table {0: black, 1: white}, so that the
// PDF the printer gets keeps it a 1-bit image. Throws std::invalid_argument for a truncated or
// other than 1-bit BMP and std::bad_alloc when the image cannot be had.
QImage ImageFromResultBitmap(std::span<const uint8_t> bmp);

// A print job on a printer prepared by PrepareForExactScale.
std::unique_ptr<PrintJob> MakeQtPrintJob(std::unique_ptr<QPrinter> printer);

// The window's printers: the CUPS default printer for the check, then Qt's print dialog.
class QtPrintSystem final : public PrintSystem {
 public:
  explicit QtPrintSystem(QWidget* dialogParent = nullptr) : dialogParent_(dialogParent) {}

  std::unique_ptr<PrinterHandle> openDefaultPrinter() override;
  std::unique_ptr<PrintJob> runPrintDialog() override;

 private:
  QWidget* dialogParent_;
};

}  // namespace pcb
