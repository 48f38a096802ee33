/*
 * Builds a board drawing from Gerber or Excellon bytes and offers the dialogs that name its
 * companion files. ReadVectorSource parses the source, then the outline, then the drill file, and
 * joins them in one BoardDrawing. Parse errors arrive as VectorFileError and are turned into a
 * Meldung1 text, so callers only test for a null pointer. The dialogs merely put a path into a
 * field.
 */
#include "job/vector_source.h"

#include <cmath>
#include <string_view>

#include "io/whole_file.h"
#include "job/session.h"
#include "job/status_texts.h"
#include "raster/mono_raster.h"
#include "vector/excellon_reader.h"
#include "vector/gerber_reader.h"
#include "vector/vector_file_error.h"

namespace pcb {
namespace {

// The view borrows the bytes without copying, so the buffer must outlive it.
std::string_view TextOf(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The part after the last '/', so "boards/top.gbr" gives "top.gbr"; a path without a slash is
// returned whole.
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file the command names beside the source; false after its message.
bool ReadBeside(Session& session, const std::string& path, WholeFile& file) {
  file = ReadWholeFile(path);
  if (const char* message = ReadStatusMessage(file.status)) {
    session.showStatus(Control::Meldung1, std::string(message) + ": " + path);
    return false;
  }
  return true;
}

void ShowHints(Session& session, const std::vector<std::string>& hints) {
  for (const std::string& hint : hints) session.showStatus(Control::Meldung1, hint);
}

}  // namespace

bool IsVectorFile(std::span<const uint8_t> bytes) {
  const std::string_view text = TextOf(bytes);
  return LooksLikeGerber(text) || LooksLikeExcellon(text);
}

// Only 0 and 2 are special; any other value draws the holes in full. With Bohrloecher 2, a
// BohrMarke of 0.5 gives centre marks of 0.5, while 0 gives full holes.
DrillMarks DrillMarksOf(const JobSettings& settings) {
  switch (settings.Bohrloecher) {
    case 0:
      return {DrillMarkMode::None, 0};
    case 2:
      // A mark of no size would leave the holes out: they stay as drilled then.
      if (settings.BohrMarke > 0) return {DrillMarkMode::Centre, settings.BohrMarke};
      return {DrillMarkMode::Full, 0};
    default:
      return {DrillMarkMode::Full, 0};
  }
}

std::shared_ptr<const VectorPicture> ReadVectorSource(Session& session, const JobSettings& settings,
                                                      std::span<const uint8_t> bytes,
                                                      const std::string& path) {
  const VectorFiles& files = session.vectorFiles;
  try {
    const std::string_view text = TextOf(bytes);
    std::optional<Artwork> layer;
    std::optional<DrillFile> drill;
    // Gerber is tested first, and whatever fails that test is parsed as Excellon without another
    // check. Callers are therefore expected to have asked IsVectorFile before.
    if (LooksLikeGerber(text)) {
      layer = ReadGerber(text, NameOf(path));
      ShowHints(session, layer->hints);
    } else {
      drill = ReadExcellon(text, NameOf(path));
      ShowHints(session, drill->hints);
    }
    // A sheet entry's own outline goes before the window's.
    const std::string& outlinePath = files.outline.empty() ? settings.Konturdatei : files.outline;
    std::optional<Artwork> outline;
    if (!outlinePath.empty()) {
      WholeFile file;
      if (!ReadBeside(session, outlinePath, file)) return nullptr;
      outline = ReadGerber(TextOf(file.bytes), NameOf(outlinePath));
      ShowHints(session, outline->hints);
    }
    // The settings' drill file joins only a Gerber layer. When the source is itself a drill file,
    // `drill` already holds it and must not be replaced by another one.
    if (!settings.Bohrdatei.empty() && layer) {
      WholeFile file;
      if (!ReadBeside(session, settings.Bohrdatei, file)) return nullptr;
      drill = ReadExcellon(TextOf(file.bytes), NameOf(settings.Bohrdatei));
      ShowHints(session, drill->hints);
    }
    // For a drill file as source, `layer` is empty here; a null pointer stands for an outline or
    // drill file that was not given.
    auto board = std::make_shared<BoardDrawing>(std::move(layer), outline ? &*outline : nullptr,
                                                drill ? &*drill : nullptr, DrillMarksOf(settings));
    // Written as negated comparisons so that a NaN side is refused along with zero and negative
    // ones.
    if (!(board->box().widthMm > 0) || !(board->box().heightMm > 0)) {
      session.showStatus(Control::Meldung1, kNothingDrawn);
      return nullptr;
    }
    return board;
  } catch (const VectorFileError& e) {
    session.showStatus(Control::Meldung1, e.what());
  } catch (const std::bad_alloc&) {
    // Covers the parsing and the companion files as well as the drawing itself; like the case
    // above, it falls through to the null result.
    session.showStatus(Control::Meldung1, kNoMemory);
  }
  return nullptr;
}

void ChooseDrillFileClick(Session& session) {
  FileDialogSetup setup{"*.drl", "drl", "Bohrdatei wählen", {}};
  setup.nameFilters = {"Excellon-Bohrdatei (*.drl *.DRL *.xln *.XLN *.exc *.EXC *.txt *.TXT)"};
  const std::optional<std::string> chosen = session.ui.dialogs.runOpenDialog(setup);
  // Only the path is stored; the file is neither opened nor checked here.
  if (chosen) session.window().setText(Control::Bohrdatei, *chosen);
}

void ChooseOutlineFileClick(Session& session) {
  FileDialogSetup setup{"*.gbr", "gbr", "Konturdatei wählen", {}};
  setup.nameFilters = {"Gerber-Kontur (*.gbr *.GBR *.gko *.GKO *.gm1 *.GM1 *.gbx *.GBX)"};
  const std::optional<std::string> chosen = session.ui.dialogs.runOpenDialog(setup);
  if (chosen) session.window().setText(Control::Konturdatei, *chosen);
}

std::optional<uint32_t> BoxSideInDots(double millimetres, uint32_t dotsPerInch) {
  // 25.4 mm make an inch: 100 mm at 600 dots per inch is 2362.2, so 2362 dots. At the same
  // resolution 0.02 mm is 0.47, which rounds to 0 and gives nothing.
  const double dots = std::round(millimetres / 25.4 * dotsPerInch);
  // The range is checked while the value is still a double, because converting one that does not
  // fit uint32_t is undefined. The negated form also turns NaN away.
  if (!(dots >= 1) || !(dots <= kMaxRasterSide)) return std::nullopt;
  return static_cast<uint32_t>(dots);
}

}  // namespace pcb
