#include "qt/qt_print_system.h"

#include <cups/cups.h>

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

#include "picture_io/byte_order.h"
#include "picture_io/result_bitmap.h"

namespace pcb {
namespace {

// The spooler's name buffer of the printer check holds 200 bytes with the terminating zero.
constexpr std::size_t kMaxPrinterNameBytes = 199;

// The property through which Qt's CUPS print engine passes extra job options to cupsPrintFile
// (a flat list: name, value, name, value ...). Qt's print dialog keeps its own options there.
constexpr auto kCupsJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// IPP printer-state "stopped".
constexpr std::string_view kPrinterStopped = "5";

struct CupsDestsDeleter {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using CupsDest = std::unique_ptr<cups_dest_t, CupsDestsDeleter>;

// Holds the destination for as long as the pass runs; nothing is sent through it.
class CupsPrinterHandle final : public PrinterHandle {
 public:
  explicit CupsPrinterHandle(CupsDest dest) : dest_(std::move(dest)) {}

 private:
  CupsDest dest_;
};

std::string_view DestOption(const cups_dest_t& dest, const char* name) {
  const char* value = cupsGetOption(name, dest.num_options, dest.options);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

class QtPrintJob final : public PrintJob {
 public:
  explicit QtPrintJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}

  PrinterDeviceValues deviceValues() override {
    const QRect area = printer_->pageLayout().paintRectPixels(printer_->resolution());
    return PrinterDeviceValues{area.width(), area.height(), printer_->logicalDpiX(),
                               printer_->logicalDpiY()};
  }

  std::string printerName() const override {
    if (printer_->outputFormat() != QPrinter::NativeFormat) return {};
    return printer_->printerName().toStdString();
  }

  void printStretched(std::span<const uint8_t> resultBitmap, const PrintRect& rect) override {
    const QImage image = ImageFromResultBitmap(resultBitmap);
    QPainter painter;
    // The painter's origin is the printable area's top-left corner, as the rectangle is.
    if (!painter.begin(printer_.get())) {
      throw std::runtime_error("The printer " + printer_->printerName().toStdString() +
                               " cannot begin a document");
    }
    // Every dot stays a hard-edged block of device pixels: no smoothing, no dithering.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                      image);
    if (!painter.end()) {
      throw std::runtime_error("The printer " + printer_->printerName().toStdString() +
                               " cannot end the document");
    }
  }

 private:
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace

std::unique_ptr<PrinterHandle> OpenCupsPrinter(const std::string& name) {
  // cupsGetNamedDest with no name honours the user's lpoptions default, PRINTER and LPDEST,
  // as Qt's dialog does; cupsGetDefault would not.
  CupsDest dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(), nullptr));
  if (dest == nullptr || dest->name == nullptr ||
      std::strlen(dest->name) > kMaxPrinterNameBytes) {
    return nullptr;
  }
  // Printing needs a queue that takes jobs and runs them; administering it is not asked for.
  if (DestOption(*dest, "printer-is-accepting-jobs") == "false" ||
      DestOption(*dest, "printer-state") == kPrinterStopped) {
    return nullptr;
  }
  return std::make_unique<CupsPrinterHandle>(std::move(dest));
}

void PrepareForExactScale(QPrinter& printer) {
  printer.setFullPage(false);
  printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
  if (printer.outputFormat() != QPrinter::NativeFormat) return;
  // Qt sends the page in the size of the chosen paper, but a filter or an IPP printer may still
  // fit it to the page unless told not to: print-scaling for current filters and printers,
  // fit-to-page for older filters.
  QPrintEngine* engine = printer.printEngine();
  QStringList options = engine->property(kCupsJobOptions).toStringList();
  for (const char* option : {"print-scaling", "fit-to-page"}) {
    const qsizetype at = options.indexOf(QString::fromLatin1(option));
    if (at >= 0 && at % 2 == 0 && at + 1 < options.size()) options.remove(at, 2);
  }
  options << QStringLiteral("print-scaling") << QStringLiteral("none")
          << QStringLiteral("fit-to-page") << QStringLiteral("false");
  engine->setProperty(kCupsJobOptions, options);
}

QImage ImageFromResultBitmap(std::span<const uint8_t> bmp) {
  if (bmp.size() < kResultHeaderBytes || bmp[0] != 'B' || bmp[1] != 'M' ||
      ReadLE16(bmp, kBmpBitsPerPixelAt) != 1) {
    throw std::invalid_argument("not a 1-bit BMP");
  }
  const uint32_t pixelOffset = ReadLE32(bmp, kBmpPixelOffsetAt);
  const uint32_t width = ReadLE32(bmp, kBmpWidthAt);
  const uint32_t height = ReadLE32(bmp, kBmpHeightAt);
  const std::size_t rowBytes = ((std::size_t{width} + 31) / 32) * 4;
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || pixelOffset > bmp.size() ||
      (bmp.size() - pixelOffset) / (rowBytes == 0 ? 1 : rowBytes) < height) {
    throw std::invalid_argument("truncated BMP");
  }
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_Mono);
  if (width > 0 && height > 0 && image.isNull()) throw std::bad_alloc();
  // Index 0 black first: the PDF keeps a 1-bit image only in this order.
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  const std::size_t usedBytes = (std::size_t{width} + 7) / 8;
  for (uint32_t y = 0; y < height; ++y) {
    // BMP rows are stored bottom-up.
    const uint8_t* source = bmp.data() + pixelOffset + std::size_t{height - 1 - y} * rowBytes;
    std::memcpy(image.scanLine(static_cast<int>(y)), source, usedBytes);
  }
  return image;
}

std::unique_ptr<PrintJob> MakeQtPrintJob(std::unique_ptr<QPrinter> printer) {
  // The name the spooler shows for the job (and cups-pdf gives its file).
  printer->setDocName(QStringLiteral("pcbprint"));
  return std::make_unique<QtPrintJob>(std::move(printer));
}

std::unique_ptr<PrinterHandle> QtPrintSystem::openDefaultPrinter() {
  return OpenCupsPrinter(std::string());
}

std::unique_ptr<PrintJob> QtPrintSystem::runPrintDialog() {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(printer.get(), dialogParent_);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  PrepareForExactScale(*printer);
  return MakeQtPrintJob(std::move(printer));
}

}  // namespace pcb
