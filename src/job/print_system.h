#pragma once
// The printer as the core sees it: the spooler's default printer, the print dialog and the
// chosen printer's device values and page.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace pcb {

// Where `pcbprint print` sends its page: the default printer, the queue `printerName`, or,
// with `pdfPath`, a PDF file on an A4 page.
struct PrintTarget {
  std::string printerName;
  std::string pdfPath;
  // The page in millimetres, upright, where a command names one (a sheet's --paper); 0: the
  // PDF's A4 or the printer's own paper.
  double paperWidthMm = 0;
  double paperHeightMm = 0;
};


struct PrinterDeviceValues {
  int32_t horzRes = 0;     // printable area across, device pixels
  int32_t vertRes = 0;     // printable area down, device pixels
  int32_t logPixelsX = 0;  // device pixels per inch across
  int32_t logPixelsY = 0;  // device pixels per inch down
};

// In device pixels, relative to the printable area's top-left corner; may lie partly outside.
struct PrintRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// An open handle on the default printer, held until the pass ends; nothing is sent through it.
class PrinterHandle {
 public:
  virtual ~PrinterHandle() = default;
};

// The printer chosen in the print dialog, with its settings.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual PrinterDeviceValues deviceValues() = 0;
  // The queue the page goes to; empty where there is none (a PDF file).
  virtual std::string printerName() const { return {}; }
  // Draws the 1-bit BMP stretched into `rect` on one page and sends the document.
  // Black exactly where the bitmap has palette index 0.
  virtual void printStretched(std::span<const uint8_t> resultBitmap, const PrintRect& rect) = 0;
};

class PrintSystem {
 public:
  virtual ~PrintSystem() = default;
  // The system's default printer, opened for printing; null when there is none or it
  // cannot be opened.
  virtual std::unique_ptr<PrinterHandle> openDefaultPrinter() = 0;
  // Runs the print dialog; null when the user cancelled.
  virtual std::unique_ptr<PrintJob> runPrintDialog() = 0;
};

// A system without printers: the printer check always fails.
class NoPrintSystem final : public PrintSystem {
 public:
  std::unique_ptr<PrinterHandle> openDefaultPrinter() override { return nullptr; }
  std::unique_ptr<PrintJob> runPrintDialog() override { return nullptr; }
};

}  // namespace pcb
