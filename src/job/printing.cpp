#include "job/printing.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "filters/mirror_turn.h"
#include "form/job_settings.h"
#include "form/number_text.h"
#include "picture_io/byte_order.h"
#include "job/status_texts.h"
#include "picture_io/result_bitmap.h"

namespace pcb {
namespace {

// The length on paper, in device pixels, of `dots` dots at `dotsPerInch`. The quotient is
// formed first and in extended precision: the same operation order truncates the same way
// on every printer, so a ruler agrees with the sizes in the window to one device pixel.
int64_t DrawLength(int32_t devicePixelsPerInch, uint32_t dots, uint32_t dotsPerInch) {
  if (static_cast<int64_t>(devicePixelsPerInch) == static_cast<int64_t>(dotsPerInch)) {
    return dots;
  }
  const long double scale =
      static_cast<long double>(devicePixelsPerInch) / static_cast<long double>(dotsPerInch);
  return static_cast<int64_t>(scale * static_cast<long double>(dots));
}

// Centred on the printable area, not on the sheet; a picture larger than the area keeps its
// scale and starts at a negative offset (and is then refused by the fit check).
int32_t CentredStart(int32_t area, int64_t length) {
  return static_cast<int32_t>(area / 2 - length / 2);
}

// One decimal, with a decimal comma as the messages are German. The picture is rounded up and
// the area down, so that a picture that does not fit never shows the same number as the area.
std::string MillimetreText(double millimetres, bool roundUp) {
  const double tenths = roundUp ? std::ceil(millimetres * 10 - 1e-9)
                                : std::floor(millimetres * 10 + 1e-9);
  return DecimalCommaText(tenths / 10, 1);
}

std::string SizeText(double widthMm, double heightMm, bool roundUp) {
  return MillimetreText(widthMm, roundUp) + " x " + MillimetreText(heightMm, roundUp) + " mm";
}

}  // namespace

PrintRect ComputePrintRect(const PrinterDeviceValues& device, uint32_t bmpWidth,
                           uint32_t bmpHeight, uint32_t dotsPerInch) {
  const int64_t drawWidth = DrawLength(device.logPixelsX, bmpWidth, dotsPerInch);
  const int64_t drawHeight = DrawLength(device.logPixelsY, bmpHeight, dotsPerInch);
  PrintRect rect;
  rect.left = CentredStart(device.horzRes, drawWidth);
  rect.top = CentredStart(device.vertRes, drawHeight);
  rect.right = static_cast<int32_t>(rect.left + drawWidth);
  rect.bottom = static_cast<int32_t>(rect.top + drawHeight);
  return rect;
}

std::optional<std::string> PrintFitProblem(const PrinterDeviceValues& device,
                                           const PrintRect& rect, uint32_t bmpWidth,
                                           uint32_t bmpHeight, uint32_t dotsPerInch) {
  if (rect.left >= 0 && rect.top >= 0 && rect.right <= device.horzRes &&
      rect.bottom <= device.vertRes) {
    return std::nullopt;
  }
  const auto inches = [](double length, double perInch) {
    return perInch > 0 ? length / perInch * kMillimetresPerInch : 0.0;
  };
  const double dpi = dotsPerInch;
  return "Passt nicht aufs Papier: Bild " +
         SizeText(inches(bmpWidth, dpi), inches(bmpHeight, dpi), true) +
         ", bedruckbarer Bereich " +
         SizeText(inches(device.horzRes, device.logPixelsX),
                  inches(device.vertRes, device.logPixelsY), false) +
         ". Nichts wurde gedruckt.";
}

PageOutcome PrintOnPage(Session& session, PrintJob& job, const MonoRaster& raster,
                        uint32_t dotsPerInch, std::string_view sentMessage) {
  const ByteBlock bitmap = EncodeResultBitmapToMemory(raster, dotsPerInch);
  // The drawn picture is as wide as the stored rows, white pad columns included.
  const uint32_t bmpWidth = ReadLE32(bitmap, kBmpWidthAt);
  const uint32_t bmpHeight = raster.height();

  const PrinterDeviceValues device = job.deviceValues();
  const PrintRect rect = ComputePrintRect(device, bmpWidth, bmpHeight, dotsPerInch);
  // A picture cut off at the paper's edge is no exact print: nothing is sent.
  if (const auto problem = PrintFitProblem(device, rect, bmpWidth, bmpHeight, dotsPerInch)) {
    session.showStatus(Control::Meldung1, *problem);
    return PageOutcome::DoesNotFit;
  }
  job.printStretched(bitmap, rect);
  session.showStatus(Control::Meldung1, sentMessage);
  return PageOutcome::Sent;
}

PassOutcome PrintResult(Session& session, MonoRaster& raster, uint32_t dotsPerInch) {
  ResultSink* const sink = session.resultSink;
  const bool printing = sink == nullptr || !sink->replacesOutput();
  std::unique_ptr<PrintJob> job;
  if (printing) {
    session.ui.pump.processPendingMessages();
    job = session.ui.printers.runPrintDialog();
    if (job == nullptr) {
      session.showStatus(Control::Meldung1, kNoPrinterChosen);
      return PassOutcome::PrintDialogCancelled;
    }
  }

  // Printed upright when wider than tall; a square picture stays as it is.
  if (raster.height() < raster.width()) {
    try {
      raster = QuarterTurn(raster);
    } catch (const std::bad_alloc&) {
      session.showStatus(Control::Meldung1, kNoMemory);
      return PassOutcome::Failed;
    }
    SwapSizeTexts(session.window());
  }
  if (sink != nullptr) sink->takeResult(raster, dotsPerInch);
  if (!printing) return PassOutcome::Captured;

  const PageOutcome outcome =
      PrintOnPage(session, *job, raster, dotsPerInch, "BMP Daten wurden an Drucker geschickt!");
  return outcome == PageOutcome::Sent ? PassOutcome::Printed : PassOutcome::DoesNotFit;
}

}  // namespace pcb
