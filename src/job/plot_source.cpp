/*
 * Recognises a PDF or SVG by its content and turns the session's page of it into a VectorPicture,
 * either the whole page or the page cut down to its artwork. A trimmed drawing is also left in
 * session.openedPlot, so that a later read with the same file and settings takes it over instead
 * of opening and drawing the page again. Hints and refusals go to Meldung1, and a null result
 * means the source was refused.
 */
#include "job/plot_source.h"

#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "job/session.h"
#include "job/source_input.h"
#include "job/status_texts.h"
#include "plot/plot_module.h"
#include "plot/plot_picture.h"

namespace pcb {
namespace {

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// FNV-1a over the bytes, eight at a time.
uint64_t ContentHash(std::span<const uint8_t> bytes) {
  // Whole eight-byte words go first, the rest singly: 20 bytes take two rounds of the first loop
  // and four of the second.
  uint64_t hash = 0xcbf29ce484222325u;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    // Copied because the bytes need not be aligned for a uint64_t. The word follows the machine's
    // byte order, so the hash serves comparison within a running program, not storage.
    std::memcpy(&word, bytes.data() + i, sizeof word);
    hash = (hash ^ word) * 0x100000001b3u;
  }
  for (; i < bytes.size(); ++i) hash = (hash ^ bytes[i]) * 0x100000001b3u;
  return hash ^ bytes.size();
}

}  // namespace

bool IsPlotFile(std::span<const uint8_t> bytes) {
  return LooksLikePdf(bytes) || LooksLikeSvg(bytes);
}

std::shared_ptr<const VectorPicture> ReadPlotSource(Session& session,
                                                    std::span<const uint8_t> bytes,
                                                    const std::string& path,
                                                    const JobSettings& settings) {
  Session::OpenedPlot& kept = session.openedPlot;
  const uint64_t hash = ContentHash(bytes);
  // Every value that shapes the drawing must match. The exchange empties the slot, so a kept
  // drawing is handed out once from here and the read after that opens the file again.
  if (kept.drawing && kept.path == path && kept.contentHash == hash &&
      kept.page == session.plotPage &&
      kept.threshold == settings.Schwelle && kept.trimmed == settings.WeissLoeschen &&
      kept.dotsPerInch == settings.DotProInch) {
    return std::exchange(kept.drawing, nullptr);
  }
  PlotOptions options;
  options.page = session.plotPage;
  // Without a Schwelle the threshold that PlotOptions starts with stays in force.
  if (settings.Schwelle) options.rule.threshold = static_cast<uint8_t>(*settings.Schwelle);
  const PlotOpen plot = OpenPlotFromModule(bytes, NameOf(path), options);
  // Hints come before the error, so that a refusal is the last text shown.
  for (const std::string& hint : plot.hints) session.showStatus(Control::Meldung1, hint);
  if (!plot.page) {
    session.showStatus(Control::Meldung1, plot.error);
    return nullptr;
  }
  // An untrimmed page returns here without touching the slot, which is why the trimmed flag stored
  // below is always true.
  if (!settings.WeissLoeschen) {
    return std::make_shared<const PlotPicture>(plot.page, plot.page->whole());
  }
  // A plot sits somewhere on its page: the artwork is found on the page drawn at the pass's
  // resolution, and a target of that very size takes that drawing as it is.
  try {
    PictureStatus status = PictureStatus::Ok;
    std::optional<TrimmedPlot> trimmed =
        TrimmedPlot::Make(plot.page, settings.DotProInch, settings.DotProInch, status);
    if (!trimmed) {
      session.showStatus(Control::Meldung1, PictureStatusMessage(status));
      return nullptr;
    }
    kept = {path, hash, session.plotPage, settings.Schwelle, true, settings.DotProInch,
            std::make_shared<const TrimmedPlot>(std::move(*trimmed))};
    return kept.drawing;
  } catch (const std::bad_alloc&) {
    session.showStatus(Control::Meldung1, kNoMemory);
  } catch (const std::runtime_error&) {
    const char* kind = LooksLikePdf(bytes) ? "PDF-Datei " : "SVG-Datei ";
    session.showStatus(Control::Meldung1,
                       kind + NameOf(path) + ": die Seite kann nicht gezeichnet werden");
  }
  return nullptr;
}

}  // namespace pcb
