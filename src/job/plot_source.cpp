#include "job/plot_source.h"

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

}  // namespace

bool IsPlotFile(std::span<const uint8_t> bytes) {
  return LooksLikePdf(bytes) || LooksLikeSvg(bytes);
}

std::shared_ptr<const VectorPicture> ReadPlotSource(Session& session,
                                                    std::span<const uint8_t> bytes,
                                                    const std::string& path,
                                                    const JobSettings& settings) {
  Session::OpenedPlot& kept = session.openedPlot;
  if (kept.drawing && kept.path == path && kept.page == session.plotPage &&
      kept.threshold == settings.Schwelle && kept.trimmed == settings.WeissLoeschen &&
      kept.dotsPerInch == settings.DotProInch) {
    return std::exchange(kept.drawing, nullptr);
  }
  PlotOptions options;
  options.page = session.plotPage;
  if (settings.Schwelle) options.rule.threshold = static_cast<uint8_t>(*settings.Schwelle);
  const PlotOpen plot = OpenPlotFromModule(bytes, NameOf(path), options);
  for (const std::string& hint : plot.hints) session.showStatus(Control::Meldung1, hint);
  if (!plot.page) {
    session.showStatus(Control::Meldung1, plot.error);
    return nullptr;
  }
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
    kept = {path, session.plotPage, settings.Schwelle, true, settings.DotProInch,
            std::make_shared<const TrimmedPlot>(std::move(*trimmed))};
    return kept.drawing;
  } catch (const std::bad_alloc&) {
    session.showStatus(Control::Meldung1, kNoMemory);
  } catch (const std::runtime_error&) {
    session.showStatus(Control::Meldung1, kPlotDrawingFailed);
  }
  return nullptr;
}

}  // namespace pcb
