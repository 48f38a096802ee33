// Prints an all-black picture of WIDTH x HEIGHT dots at DPI through the command line's
// printers, the way a printing pass does (printer check, then printing), and reports the
// device values and the rectangle it drew into, so that a test can measure the page.
//
//   print_probe WIDTH HEIGHT DPI [--printer NAME] [--pdf FILE]
//
// stdout: "device HORZRES VERTRES LOGPIXELSX LOGPIXELSY", "rect LEFT TOP RIGHT BOTTOM",
// "turned WIDTH HEIGHT" when the picture was turned. The status message goes to stderr.
// Exit status 0 when the page was sent, 1 after any other message, 2 for bad arguments.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qt/command_line_printing.h"
#include "job/session.h"
#include "job/printing.h"
#include "raster/mono_raster.h"

namespace pcb {
namespace {

class NoDialogs final : public FileDialogs, public QuestionBox, public MessagePump {
 public:
  std::optional<std::string> runOpenDialog(const FileDialogSetup&) override { return {}; }
  std::optional<std::string> runSaveDialog(const FileDialogSetup&) override { return {}; }
  bool askYesNo(std::string_view, std::string_view) override { return false; }
  void processPendingMessages() override {}
};

class ReportingJob final : public PrintJob {
 public:
  explicit ReportingJob(std::unique_ptr<PrintJob> job) : job_(std::move(job)) {}
  PrinterDeviceValues deviceValues() override {
    const PrinterDeviceValues d = job_->deviceValues();
    std::printf("device %d %d %d %d\n", d.horzRes, d.vertRes, d.logPixelsX, d.logPixelsY);
    return d;
  }
  void printStretched(std::span<const uint8_t> bitmap, const PrintRect& r) override {
    std::printf("rect %d %d %d %d\n", r.left, r.top, r.right, r.bottom);
    std::fflush(stdout);
    job_->printStretched(bitmap, r);
  }

 private:
  std::unique_ptr<PrintJob> job_;
};

class ReportingPrintSystem final : public PrintSystem {
 public:
  explicit ReportingPrintSystem(std::unique_ptr<PrintSystem> inner) : inner_(std::move(inner)) {}
  std::unique_ptr<PrinterHandle> openDefaultPrinter() override {
    return inner_->openDefaultPrinter();
  }
  std::unique_ptr<PrintJob> runPrintDialog() override {
    std::printf("print dialog\n");
    std::unique_ptr<PrintJob> job = inner_->runPrintDialog();
    if (job == nullptr) return nullptr;
    return std::make_unique<ReportingJob>(std::move(job));
  }

 private:
  std::unique_ptr<PrintSystem> inner_;
};

int Probe(int argc, char** argv) {
  if (argc < 4) return 2;
  const auto number = [](const char* text) {
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  };
  const uint32_t width = number(argv[1]), height = number(argv[2]), dpi = number(argv[3]);
  PrintTarget target;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--printer") {
      target.printerName = argv[i + 1];
    } else if (option == "--pdf") {
      target.pdfPath = argv[i + 1];
    } else {
      return 2;
    }
  }
  if (width == 0 || height == 0 || dpi == 0) return 2;

  ReportingPrintSystem printers(MakeCommandLinePrintSystem(target));
  NoDialogs answers;
  WindowModel window;
  Session session{UserInterface{window, answers, answers, answers, printers}, {}, false};
  PutStartValues(window);

  MonoRaster raster(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) SetPixel(raster.row(y), x);
  }

  // The check comes first and its handle is held while the page is printed, as in a pass.
  const std::unique_ptr<PrinterHandle> handle = printers.openDefaultPrinter();
  if (handle == nullptr) {
    std::fprintf(stderr, "Drucker nicht geöffnet\n");
    return 1;
  }
  PrintResult(session, raster, dpi);
  if (raster.width() != width) std::printf("turned %u %u\n", raster.width(), raster.height());
  const std::string& status = window.text(Control::Meldung1);
  std::fprintf(stderr, "%s\n", status.c_str());
  return status == "BMP Daten wurden an Drucker geschickt!" ? 0 : 1;
}

}  // namespace
}  // namespace pcb

int main(int argc, char** argv) { return pcb::Probe(argc, argv); }
