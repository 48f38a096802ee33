#pragma once
// The printing end of a pass: the print dialog, a quarter turn of a picture wider than tall,
// and the picture drawn at exact scale, centred on the printable area.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "job/outcome.h"
#include "job/session.h"
#include "job/print_system.h"
#include "raster/mono_raster.h"

namespace pcb {

// The rectangle in device pixels for a picture of bmpWidth × bmpHeight dots at dotsPerInch.
PrintRect ComputePrintRect(const PrinterDeviceValues& device, uint32_t bmpWidth,
                           uint32_t bmpHeight, uint32_t dotsPerInch);

// Nothing when the rectangle lies inside the printable area; else the message that names the
// picture's size (bmpWidth × bmpHeight dots at dotsPerInch) and the area's, in millimetres.
std::optional<std::string> PrintFitProblem(const PrinterDeviceValues& device,
                                           const PrintRect& rect, uint32_t bmpWidth,
                                           uint32_t bmpHeight, uint32_t dotsPerInch);

enum class PageOutcome : uint8_t {
  Sent,
  DoesNotFit,  // larger than the printable area: nothing was sent
};

// Draws the raster as it stands, centred at exact scale, on one page of the chosen printer,
// after checking that it fits the printable area. Shows `sentMessage` or the fit message in
// Meldung1.
PageOutcome PrintOnPage(Session& session, PrintJob& job, const MonoRaster& raster,
                        uint32_t dotsPerInch, std::string_view sentMessage);

// The same for a result already encoded, with its height and padded width from its header:
// nothing when it was sent, else the fit message.
std::optional<std::string> PrintEncodedOnPage(PrintJob& job, std::span<const uint8_t> bitmap,
                                              uint32_t dotsPerInch);

// "W x H mm" with one decimal and a decimal comma, rounded up for a picture that must fit and
// down for the room it must fit into.
std::string MillimetreSizeText(double widthMm, double heightMm, bool roundUp);

// Prints the finished raster (it may be replaced by its turned copy). Shows the outcome in
// Meldung1.
PassOutcome PrintResult(Session& session, MonoRaster& raster, uint32_t dotsPerInch);

}  // namespace pcb
