#include "qt/command_line_printing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>
#include <QSizeF>
#include <QString>

#include <array>
#include <string>

#include "qt/qt_print_system.h"

namespace pcb {
namespace {

// QPrinter and QPainter need a QGuiApplication. The command line has none of its own; this one
// lives as long as the print system that made it.
class GuiApplicationScope {
 public:
  GuiApplicationScope() {
    if (QCoreApplication::instance() != nullptr) return;
    const bool platformChosen = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const bool display =
        qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    // Without a display the default platform plugin would abort the program.
    argc_ = (platformChosen || display) ? 1 : 3;
    for (int i = 0; i < argc_; ++i) argv_[static_cast<std::size_t>(i)] = args_[i].data();
    application_ = std::make_unique<QGuiApplication>(argc_, argv_.data());
  }

 private:
  std::array<std::string, 3> args_{"pcbprint", "-platform", "offscreen"};
  std::array<char*, 4> argv_{};
  int argc_ = 0;
  std::unique_ptr<QGuiApplication> application_;
};

class PdfPrinterHandle final : public PrinterHandle {};

// The PDF printer can be opened when its file can be written: the folder exists and is writable
// and the name is no folder.
bool PdfFileWritable(const QString& path) {
  const QFileInfo file(path);
  if (file.isDir()) return false;
  if (file.exists()) return file.isWritable();
  const QFileInfo folder(file.absolutePath());
  return folder.isDir() && folder.isWritable();
}

class CommandLinePrintSystem final : public PrintSystem {
 public:
  explicit CommandLinePrintSystem(PrintTarget target) : target_(std::move(target)) {}

  std::unique_ptr<PrinterHandle> openDefaultPrinter() override {
    if (!target_.pdfPath.empty()) {
      if (!PdfFileWritable(QString::fromStdString(target_.pdfPath))) return nullptr;
      return std::make_unique<PdfPrinterHandle>();
    }
    // A named queue stands in for the default printer: it is the one the page goes to.
    return OpenCupsPrinter(target_.printerName);
  }

  // The dialog's answer; null, as for a cancelled dialog, when the queue is not there.
  std::unique_ptr<PrintJob> runPrintDialog() override {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!target_.pdfPath.empty()) {
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(QString::fromStdString(target_.pdfPath));
      printer->setPageSize(QPageSize(QPageSize::A4));
    } else {
      if (!target_.printerName.empty()) {
        printer->setPrinterName(QString::fromStdString(target_.printerName));
      }
      // With no such queue QPrinter quietly turns into a PDF printer without a file.
      if (printer->outputFormat() != QPrinter::NativeFormat || printer->printerName().isEmpty() ||
          (!target_.printerName.empty() &&
           printer->printerName() != QString::fromStdString(target_.printerName))) {
        return nullptr;
      }
    }
    if (target_.paperWidthMm > 0 && target_.paperHeightMm > 0) {
      printer->setPageSize(QPageSize(QSizeF(target_.paperWidthMm, target_.paperHeightMm),
                                     QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    }
    PrepareForExactScale(*printer);
    return MakeQtPrintJob(std::move(printer));
  }

 private:
  GuiApplicationScope application_;
  PrintTarget target_;
};

}  // namespace

std::unique_ptr<PrintSystem> MakeCommandLinePrintSystem(const PrintTarget& target) {
  return std::make_unique<CommandLinePrintSystem>(target);
}

}  // namespace pcb
