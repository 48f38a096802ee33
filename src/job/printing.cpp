#include "job/printing.h"

#include <memory>
#include <new>
#include <vector>

#include "filters/mirror_turn.h"
#include "raster/byte_order.h"
#include "raster/result_bitmap.h"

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
// scale and starts at a negative offset.
int32_t CentredStart(int32_t area, int64_t length) {
  return static_cast<int32_t>(area / 2 - length / 2);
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

int PrintResult(Session& session, MonoRaster& raster, uint32_t dotsPerInch) {
  session.ui.pump.processPendingMessages();
  const std::unique_ptr<PrintJob> job = session.ui.printers.runPrintDialog();
  if (job == nullptr) {
    session.showStatus(Control::Meldung1, "Keinen Drucker ausgewählt");
    return 0;
  }

  // Printed upright when wider than tall; a square picture stays as it is.
  if (raster.height() < raster.width()) {
    try {
      raster = QuarterTurn(raster);
    } catch (const std::bad_alloc&) {
      session.showStatus(Control::Meldung1, "Zu wenig Speicher");
      return -1;
    }
    SwapSizeTexts(session.window());
  }

  const std::vector<uint8_t> bitmap = EncodeResultBitmapToMemory(raster, dotsPerInch);
  // The drawn picture is as wide as the stored rows, white pad columns included.
  const uint32_t bmpWidth = ReadLE32(bitmap, kBmpWidthAt);
  const uint32_t bmpHeight = raster.height();

  const PrinterDeviceValues device = job->deviceValues();
  job->printStretched(bitmap, ComputePrintRect(device, bmpWidth, bmpHeight, dotsPerInch));
  session.showStatus(Control::Meldung1, "BMP Daten wurden an Drucker geschickt!");
  return 0;
}

}  // namespace pcb
