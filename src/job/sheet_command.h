#pragma once
// `pcbprint sheet`: several entries converted as `convert` converts them, laid out on one sheet
// with marks and labels (or as a pocket of both layers), and printed at exact scale, written as a
// PDF through the printer path, or written as one 1-bit BMP of the printable area.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "form/window_model.h"
#include "job/vector_source.h"
#include "job/print_system.h"
#include "job/sheet_layout.h"
#include "raster/mono_raster.h"

namespace pcb {

struct SheetEntry {
  WindowModel settings;  // prepared as convert prepares them
  std::string input;
  uint32_t copies = 1;
  std::string label;  // empty: the file's name
  VectorFiles vectorFiles{};  // the outline of a Gerber layer
};

struct PaperSize {
  double widthMm = 0;
  double heightMm = 0;
};
inline constexpr PaperSize kPaperA4{210, 297};

// The paper's name (A4, A3, Letter) or "BxH" in millimetres (decimal point or comma); nothing
// when it is no size.
std::optional<PaperSize> ParsePaperSize(const std::string& text);

// Room left free on each side of the paper of a PDF or BMP sheet.
inline constexpr double kSheetPaperMarginMm = 5;

struct SheetRequest {
  std::vector<SheetEntry> entries;
  double gapMm = 6;
  bool pocket = false;
  bool marks = true;
  // The paper of a PDF or BMP sheet: its area is the paper less the margin on each side.
  // Nothing for a printer, whose printable area is what its driver says.
  std::optional<PaperSize> paper;
  std::string bmpPath;  // written there instead of printed
  std::string date;     // on the labels
};

enum class SheetOutcome : uint8_t {
  Done,    // printed or written
  Failed,  // after a message; nothing printed or written
};

using SayLine = std::function<void(const std::string&)>;

// The window's start values with a settings file loaded over them, for an entry that names its
// own file; nothing, with the message of the load, when it does not load.
std::optional<WindowModel> SettingsFromFile(const std::string& path, std::string& message);

// The entries' files can be read and their settings agree on one resolution, which is returned;
// nothing after a message. Throws IntegerConversionError when a setting text is not an integer.
std::optional<uint32_t> CheckSheetEntries(const SheetRequest& request, const SayLine& say);

struct BuiltSheet {
  MonoRaster raster;  // as it lies for the layout: turned when the layout is
  SheetLayout layout;
  uint32_t dotsPerInch = 0;
};

// The sheet of the entries at `dotsPerInch`, on the paper of the request, on the printer's
// printable area, or on the smaller of both; nothing after a message. What is left out is told
// as a hint. A stop request ends it between two stages of a conversion. Throws
// IntegerConversionError.
std::optional<BuiltSheet> BuildSheet(const SheetRequest& request, uint32_t dotsPerInch,
                                     const std::optional<PrinterDeviceValues>& device,
                                     const SayLine& say, const std::stop_token& stop = {});

// The whole command: checked, built, printed or written. Each message is one line given to
// `say`. Throws IntegerConversionError when a setting text is not an integer.
SheetOutcome RunSheet(const SheetRequest& request, PrintSystem& printers, const SayLine& say);

}  // namespace pcb
