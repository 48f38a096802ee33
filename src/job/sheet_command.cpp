/*
 * Puts converted boards together on one sheet and prints it or writes it to a bitmap file.
 * RunSheet sets the order: CheckSheetEntries settles the common resolution, a chosen printer gives
 * its printable area, BuildSheet measures, lays out and draws, and the encoded sheet goes to the
 * page or the file. Boards come from CaptureResult, converted once for their size and again for
 * drawing, except that the last one is kept from the first round. Failures return an empty
 * optional or Failed, with the reason told through `say`; an empty list of entries fails without a
 * line.
 */
#include "job/sheet_command.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <stop_token>

#include "filters/mirror_turn.h"
#include "form/job_settings.h"
#include "form/number_text.h"
#include "io/replacing_file.h"
#include "job/pass_hooks.h"
#include "job/printing.h"
#include "job/result_capture.h"
#include "job/session.h"
#include "job/settings_commands.h"
#include "job/sheet_compose.h"
#include "job/sheet_layout.h"
#include "job/status_texts.h"
#include "job/user_interface.h"
#include "picture_io/result_bitmap.h"

namespace pcb {
namespace {

struct NamedPaper {
  std::string_view name;
  PaperSize size;
};
constexpr std::array<NamedPaper, 3> kPapers{{
    {"A4", kPaperA4},
    {"A3", {297, 420}},
    {"Letter", {215.9, 279.4}},
}};

// The whole text must be one number with a decimal comma or point: from_chars stops at the first
// foreign character, so "297mm" leaves `end` short and is refused. It also accepts "inf" and
// "nan", hence the isfinite test.
std::optional<double> PositiveMillimetres(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Opening a directory as a stream can succeed on Linux, so directories are ruled out first. The
// error_code overload keeps a bad path from throwing; the open then decides.
bool Readable(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  return std::ifstream(path, std::ios::binary).is_open();
}

std::string Millimetres(int64_t dots, uint32_t dotsPerInch) {
  return DecimalCommaText(static_cast<double>(dots) * kMillimetresPerInch / dotsPerInch, 1);
}

// Rounds down so that the dots stay within the room given: 190 mm at 600 DPI are 4488.19, so 4488.
// The 1e-9 saves a dot when a whole result lands just below itself in floating point. No room
// gives 0, and the cap comes before the cast because a double too large for uint32_t makes it
// undefined.
uint32_t DotsAcross(double millimetres, uint32_t dotsPerInch) {
  const double dots = std::floor(millimetres * dotsPerInch / kMillimetresPerInch + 1e-9);
  return dots <= 0 ? 0u : static_cast<uint32_t>(std::min<double>(dots, kMaxRasterSide));
}

// The result form is stored in rows of whole 64-dot words and drawn as wide as those: a sheet
// printed upright or turned keeps both sides to whole words so that it fits where it was laid out.
uint32_t WholeWords(uint32_t dots) { return dots & ~63u; }

// A stop request that reaches a conversion between its stages.
class StopBetweenStages final : public PassProgress {
 public:
  explicit StopBetweenStages(std::stop_token stop) : stop_(std::move(stop)) {}
  void passStarted(unsigned, unsigned) override {}
  void stageStarted(PassStage) override {}
  bool cancelRequested() override { return stop_.stop_requested(); }

 private:
  std::stop_token stop_;
};

// Works on a copy of the entry's settings, which leaves the entry unchanged for a second
// conversion. With a token that can never be stopped no watcher is passed, and the command runs
// through without asking.
CapturedResult Convert(const SheetEntry& entry, const std::stop_token& stop) {
  WindowModel settings = entry.settings;
  // Converted as convert converts it; the last pass hands the result over instead of saving it.
  settings.setChecked(Control::NurBMPFile, true);
  NoPrintSystem noPrinters;
  if (!stop.stop_possible()) {
    return CaptureResult(std::move(settings), entry.input, noPrinters, nullptr,
                         entry.vectorFiles);
  }
  StopBetweenStages progress(stop);
  return CaptureResult(std::move(settings), entry.input, noPrinters, &progress,
                       entry.vectorFiles);
}

// Answers the open dialog of a settings load with the one file.
class OneFileAnswers final : public FileDialogs, public QuestionBox, public MessagePump {
 public:
  explicit OneFileAnswers(const std::string& path) : path_(path) {}
  std::optional<std::string> runOpenDialog(const FileDialogSetup&) override { return path_; }
  std::optional<std::string> runSaveDialog(const FileDialogSetup&) override { return {}; }
  bool askYesNo(std::string_view, std::string_view) override { return false; }
  void processPendingMessages() override {}

 private:
  // Borrowed, so the path must outlive this object.
  const std::string& path_;
};

}  // namespace

// The message is filled on success as well as on failure.
std::optional<WindowModel> SettingsFromFile(const std::string& path, std::string& message) {
  WindowModel window;
  OneFileAnswers answers(path);
  NoPrintSystem noPrinters;
  Session session{UserInterface{window, answers, answers, answers, noPrinters}, {}, false};
  // Must precede the load: it sets the start values, which would otherwise overwrite the loaded
  // ones. Settings that the file does not name keep them.
  FormCreate(session);
  const bool loaded = LoadParameterClick(session) == SettingsOutcome::Loaded;
  message = window.text(Control::Meldung2);
  if (!loaded) return std::nullopt;
  return window;
}

// Tries the paper names first, then width and height around an x. "210 x 297 mm" loses its blanks,
// splits into "210" and "297mm", and the second part drops its unit. Only the height may carry
// "mm".
std::optional<PaperSize> ParsePaperSize(const std::string& written) {
  // "210 x 297 mm" as well as "210x297".
  std::string text;
  std::copy_if(written.begin(), written.end(), std::back_inserter(text),
               [](char c) { return std::isspace(static_cast<unsigned char>(c)) == 0; });
  for (const NamedPaper& paper : kPapers) {
    // The lengths are compared first because std::equal reads as many characters from the name as
    // the text has.
    if (text.size() == paper.name.size() &&
        std::equal(text.begin(), text.end(), paper.name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return paper.size;
    }
  }
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  std::string height = text.substr(x + 1);
  if (height.size() > 2 && height.ends_with("mm")) height.resize(height.size() - 2);
  const std::optional<double> w = PositiveMillimetres(text.substr(0, x));
  const std::optional<double> h = PositiveMillimetres(height);
  // Each side must exceed both its margins, or BuildSheet would have no room left after taking
  // them off.
  if (!w || !h || *w <= 2 * kSheetPaperMarginMm || *h <= 2 * kSheetPaperMarginMm) {
    return std::nullopt;
  }
  return PaperSize{*w, *h};
}

// Returns the resolution shared by all entries. It stops at the first unreadable input or the
// first entry that differs from entry 0, before the costly conversions begin.
std::optional<uint32_t> CheckSheetEntries(const SheetRequest& request, const SayLine& say) {
  const std::vector<SheetEntry>& entries = request.entries;
  if (entries.empty()) return std::nullopt;
  for (const SheetEntry& entry : entries) {
    if (!Readable(entry.input)) {
      say("pcbprint: " + entry.input + ": " + kOpenFailed);
      return std::nullopt;
    }
  }
  // One resolution for the whole sheet, known before anything is converted.
  const uint32_t dpi = ReadJobSettings(entries.front().settings).DotProInch;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const uint32_t other = ReadJobSettings(entries[i].settings).DotProInch;
    if (other != dpi) {
      say("pcbprint: ein Bogen hat eine Auflösung: " + FileName(entries[0].input) + " mit " +
          std::to_string(dpi) + " DPI, " + FileName(entries[i].input) + " mit " +
          std::to_string(other) + " DPI");
      return std::nullopt;
    }
  }
  return dpi;
}

// Needs at least one entry and the resolution from CheckSheetEntries. Without `device` the sheet
// is bounded by the paper alone, or by nothing if no paper is given.
std::optional<BuiltSheet> BuildSheet(const SheetRequest& request, uint32_t dpi,
                                     const std::optional<PrinterDeviceValues>& device,
                                     const SayLine& say, const std::stop_token& stop) {
  const std::vector<SheetEntry>& entries = request.entries;
  // The sizes, converting all but the last entry once for them alone: the layout needs every
  // size, and only one board is held at a time. The last one stays for the sheet.
  std::vector<SheetBoardShape> shapes;
  std::optional<MonoRaster> last;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    CapturedResult result = Convert(entries[i], stop);
    // A stop request that ends a conversion also arrives here, since it leaves no raster.
    if (!result.raster) {
      say("pcbprint: " + entries[i].input + ": " + result.message);
      return std::nullopt;
    }
    const JobSettings s = ReadJobSettings(entries[i].settings);
    SheetBoardShape shape;
    shape.width = result.raster->width();
    shape.height = result.raster->height();
    shape.copies = entries[i].copies;
    shape.name = FileName(entries[i].input);
    // Two label lines: the entry's own label, or its file name if that is empty, then the date,
    // resolution and correction factors used.
    shape.label = {entries[i].label.empty() ? shape.name : entries[i].label,
                   request.date + ", " + std::to_string(dpi) + " DPI, BrKorrekturT " +
                       FactorText(s.BrKorrekturT) + ", HoKorrekturT " + FactorText(s.HoKorrekturT)};
    shapes.push_back(std::move(shape));
    // Moved only after its width and height have been read above.
    if (i + 1 == entries.size()) last = std::move(result.raster);
  }
  // Sizes are compared in dots after conversion, so trimming and turning count.
  if (request.pocket && (shapes.size() != 2 || shapes[0].width != shapes[1].width ||
                         shapes[0].height != shapes[1].height)) {
    // With a single entry there is no second shape to read, so the message names the first one
    // twice.
    const SheetBoardShape& second = shapes.size() > 1 ? shapes[1] : shapes[0];
    say("pcbprint: --pocket braucht zwei Lagen gleicher Größe: " + shapes[0].name + " " +
        std::to_string(shapes[0].width) + " x " + std::to_string(shapes[0].height) +
        " Punkte, " + second.name + " " + std::to_string(second.width) + " x " +
        std::to_string(second.height) + " Punkte");
    return std::nullopt;
  }

  // The largest value stands for no limit, so that std::min below picks the printer's area when no
  // paper is given.
  SheetArea area{UINT32_MAX, UINT32_MAX};
  if (request.paper) {
    area = {DotsAcross(request.paper->widthMm - 2 * kSheetPaperMarginMm, dpi),
            DotsAcross(request.paper->heightMm - 2 * kSheetPaperMarginMm, dpi)};
  }
  if (device) {
    // Device pixels become millimetres, then sheet dots: 4800 pixels at 600 per inch are 203.2 mm,
    // or 2400 dots at 300 DPI. A resolution of zero or less counts as no room instead of being
    // divided by.
    const auto across = [&](int32_t pixels, int32_t perInch) {
      return perInch <= 0 ? 0u : DotsAcross(pixels * kMillimetresPerInch / perInch, dpi);
    };
    // The smaller of paper and printer holds for each side. Whole words then turn 2400 dots into
    // 2368.
    area.width = WholeWords(std::min(area.width, across(device->horzRes, device->logPixelsX)));
    area.height = WholeWords(std::min(area.height, across(device->vertRes, device->logPixelsY)));
  }
  const SheetOptions options{dpi, request.gapMm, request.pocket, request.marks};
  BuiltSheet built;
  built.dotsPerInch = dpi;
  built.layout = LayOutSheet(shapes, options, area);
  const SheetLayout& layout = built.layout;
  if (layout.boards.empty()) {
    // The cell includes marks and label, so its size explains a refusal even where the bare board
    // would fit. The first entry serves as the example.
    const CellSize cell = CellOf(layout.geometry, shapes.front());
    say("Passt nicht aufs Papier: " + shapes.front().name + " mit Marken und Beschriftung " +
        Millimetres(cell.width, dpi) + " x " + Millimetres(cell.height, dpi) +
        " mm, bedruckbarer Bereich " + Millimetres(area.width, dpi) + " x " +
        Millimetres(area.height, dpi) + " mm. Nichts wurde gedruckt.");
    return std::nullopt;
  }
  // One line for each run of copies of one entry left out one after another.
  const std::vector<LeftOut>& out = layout.leftOut;
  // Left-out copies are reported but do not fail the sheet. Copies count from 0 inside and from 1
  // in the text: 2, 3 and 4 of one entry read "Kopien 3 bis 5". `end` starts past `i`, so each
  // round moves on.
  for (std::size_t i = 0; i < out.size();) {
    std::size_t end = i + 1;
    while (end < out.size() && out[end].entry == out[i].entry &&
           out[end].copy == out[end - 1].copy + 1) {
      ++end;
    }
    const SheetBoardShape& shape = shapes[out[i].entry];
    const std::string first = std::to_string(out[i].copy + 1);
    const std::string copies = end - i == 1 ? "Kopie " + first
                                            : "Kopien " + first + " bis " +
                                                  std::to_string(out[end - 1].copy + 1);
    say("Hinweis: nicht auf dem Bogen: " + shape.name + " (" + copies + " von " +
        std::to_string(shape.copies) + ")");
    i = end;
  }

  std::optional<MonoRaster> sheet;
  try {
    sheet = ComposeSheet(layout, shapes, request.marks,
                         [&](std::size_t entry) -> std::optional<MonoRaster> {
                           // Moved out, so this entry can be supplied only once, however many
                           // copies of it are drawn.
                           if (entry + 1 == entries.size()) return std::move(last);
                           // The layout rests on the sizes measured in the first round, so this
                           // conversion has to give a raster of the same size.
                           CapturedResult again = Convert(entries[entry], stop);
                           if (!again.raster) {
                             say("pcbprint: " + entries[entry].input + ": " + again.message);
                           }
                           return std::move(again.raster);
                         });
  } catch (const std::bad_alloc&) {
    say(kNoMemory);
    return std::nullopt;
  }
  // A failed conversion has already been told by the callback above, so no second line follows.
  if (!sheet) return std::nullopt;
  built.raster = std::move(*sheet);
  return built;
}

SheetOutcome RunSheet(const SheetRequest& request, PrintSystem& printers, const SayLine& say) {
  const std::optional<uint32_t> dpi = CheckSheetEntries(request, say);
  if (!dpi) return SheetOutcome::Failed;
  // An empty bmpPath selects the printer.
  const bool printing = request.bmpPath.empty();
  std::unique_ptr<PrintJob> job;
  std::optional<PrinterDeviceValues> device;
  if (printing) {
    // The printer is settled before any board is converted, because its printable area bounds the
    // layout.
    if (printers.openDefaultPrinter() == nullptr) {
      say("Drucker nicht geöffnet");
      return SheetOutcome::Failed;
    }
    job = printers.runPrintDialog();
    if (job == nullptr) {
      say("Keinen Drucker ausgewählt");
      return SheetOutcome::Failed;
    }
    device = job->deviceValues();
  }
  std::optional<BuiltSheet> sheet = BuildSheet(request, *dpi, device, say);
  if (!sheet) return SheetOutcome::Failed;
  // Formed now, since the printing branch releases the sheet before its closing message.
  const std::string count = CountText(sheet->layout.boards.size(), "Platine", "Platinen");

  if (!printing) {
    // An existing file is replaced without a question, and only by the commit, after the whole
    // sheet has been encoded.
    std::optional<ReplacingFile> file = ReplacingFile::open(request.bmpPath);
    if (!file || !EncodeResultBitmap(sheet->raster, *dpi, *file) || !file->commit()) {
      say("pcbprint: " + request.bmpPath + ": Fehler beim Schreiben im File");
      return SheetOutcome::Failed;
    }
    say("Bogen mit " + count + " wurde gespeichert im File " + request.bmpPath);
    return SheetOutcome::Done;
  }
  ByteBlock bitmap;
  try {
    // A sheet laid out on the turned area goes to the printer upright, as a turned board does.
    bitmap = sheet->layout.turned ? EncodeQuarterTurnedResult(sheet->raster, *dpi)
                                  : EncodeResultBitmapToMemory(sheet->raster, *dpi);
  } catch (const std::bad_alloc&) {
    say(kNoMemory);
    return SheetOutcome::Failed;
  }
  // The encoded copy is all that printing needs, so the raster's memory is given back first;
  // `sheet` must not be read after this.
  sheet.reset();
  // The fit is checked again on the encoded picture, whose width is padded; a returned text means
  // that nothing was sent.
  if (const std::optional<std::string> problem = PrintEncodedOnPage(*job, bitmap, *dpi)) {
    say(*problem);
    return SheetOutcome::Failed;
  }
  say("Bogen mit " + count + " wurde an Drucker geschickt!");
  return SheetOutcome::Done;
}

}  // namespace pcb
