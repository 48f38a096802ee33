/*
 * Runs one pass of a conversion: it obtains a source, brings it to the target size as a
 * black-and-white raster, cleans that up in a fixed order and gives it to the printer or the
 * bitmap output. Pass codes 0 and 1 load a bitmap or a drawing, while higher codes take the block
 * that the previous pass left in the PassHandover. Both kinds of source end in the same raster,
 * which the later stages change in place. Before each group of stages the session is asked whether
 * to stop, and stopWith puts the reason in Meldung1.
 */
#include "job/conversion_pass.h"

#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/parallel.h"
#include "filters/black_widening.h"
#include "drawing/drawing.h"
#include "filters/edge_smoothing.h"
#include "filters/mirror_turn.h"
#include "filters/resample.h"
#include "filters/short_black_runs.h"
#include "filters/spike_separation.h"
#include "filters/white_border.h"
#include "filters/white_widening.h"
#include "form/job_settings.h"
#include "job/print_system.h"
#include "job/printing.h"
#include "job/result_output.h"
#include "job/size_from_file.h"
#include "job/source_input.h"
#include "job/plot_source.h"
#include "job/vector_source.h"
#include "picture_io/source_bitmap.h"
#include "raster/mono_raster.h"

namespace pcb {
namespace {

// Applies the widening in the way PixelSetMode selects; a mode other than the three tested here
// leaves the raster unchanged.
void WidenBlackStage(MonoRaster& raster, const JobSettings& s) {
  const auto minWidth = static_cast<uint32_t>(s.MinimumPixelE);
  const auto minGap = static_cast<uint32_t>(s.MinimumPixelAbstandE);
  if (s.PixelSetMode == WideningOrder::VerticalFirst ||
      s.PixelSetMode == WideningOrder::HorizontalFirst) {
    bool vertical = s.PixelSetMode == WideningOrder::VerticalFirst;
    const BlackWidening widening{minWidth, minGap, s.Genausetzen, WideningSide::Alternating};
    // A call depends only on the raster and its direction, and the directions alternate: once
    // a call of each direction in a row added nothing, no later call can add anything.
    unsigned quiet = 0;
    // AnzahlT limits the calls of both directions together, including those switched off: with 4
    // calls and HorizontalAus, only 2 vertical ones do any work. With VerticalFirst and 5 calls,
    // if the first call adds dots and the next two add none, quiet reaches 2 and the loop ends
    // after three.
    for (unsigned call = 0; call < s.AnzahlT && quiet < 2; ++call, vertical = !vertical) {
      // A direction switched off adds nothing.
      const bool changed = vertical ? !s.VertikalAus && WidenBlackVertical(raster, widening)
                                    : !s.HorizontalAus && WidenBlackHorizontal(raster, widening);
      quiet = changed ? 0 : quiet + 1;
    }
  } else if (s.PixelSetMode == WideningOrder::BothAtOnce) {
    // This mode makes a single call, so AnzahlT and Genausetzen have no effect on it.
    WidenBlackHV(raster, minWidth, minGap, {!s.HorizontalAus, !s.VertikalAus});
  }
}

ResampleSettings ResampleSettingsOf(const JobSettings& s, bool invert) {
  ResampleSettings r;
  r.invert = invert;
  // HalfUp becomes 1, and any other rounding mode becomes 0.
  r.roundingHorizontal = s.RundungsModusHorizont == Rounding::HalfUp ? 1 : 0;
  r.roundingVertical = s.RundungsModusVertikal == Rounding::HalfUp ? 1 : 0;
  r.rowCheckMode = s.RowCheckMode;
  r.columnCheckMode = s.ColumnCheckMode;
  return r;
}

SmoothingOptions SmoothingOptionsOf(const JobSettings& s) {
  SmoothingOptions o;
  o.cornerRules = {s.Glaetten1, s.Glaetten2, s.Glaetten3, s.Glaetten4};
  o.closeEnclosed = s.KreisZu;
  return o;
}

}  // namespace

// The order matters: the width can be cut only once the size is filled in, and the final check
// then judges the width that the resampling will use.
bool FixUpSource(SourceBitmap& source, const JobSettings& settings) {
  FillInImageSize(source);
  if (settings.NurModulo8Pixel) CutWidthToMultipleOf8(source);
  // The header is the file's word; nothing outside the loaded bytes may be touched.
  return IsReadableSource(source);
}

PassOutcome ConversionPass(Session& session, uint8_t passCode, PassHandover& handover,
                           const PassOptions& options) {
  const bool toBitmap = options.toBitmap;
  const bool mirror = options.mirror;
  const bool invert = options.invert;
  JobSettings settings = ReadJobSettings(session.window());
  auto stopWith = [&session](const char* message, PassOutcome outcome) {
    session.showStatus(Control::Meldung1, message);
    return outcome;
  };

  // Refused before a source is obtained, so a wrong threshold costs no reading or conversion.
  if (settings.Schwelle && (*settings.Schwelle < 0 || *settings.Schwelle > 255)) {
    return stopWith(kThresholdOutOfRange, PassOutcome::Failed);
  }

  // Obtain the source: from a file in the first pass, else the previous pass's result.
  auto cancelled = [&session, &stopWith](PassStage stage) {
    // A cancellation is reported as Failed; only the message in Meldung1 tells it from other
    // failures.
    if (!session.stopBefore(stage)) return false;
    stopWith(kCancelledMessage, PassOutcome::Failed);
    return true;
  };

  SourceBitmap source;
  std::shared_ptr<const VectorPicture> drawing;
  if (cancelled(PassStage::Reading)) return PassOutcome::Failed;
  if (passCode <= 1) {
    // The threads start while the file is read.
    StartThreads();
    std::optional<SourceFile> loaded = ObtainSource(session, settings);
    if (!loaded) return PassOutcome::Failed;
    drawing = std::move(loaded->drawing);
    source = std::move(loaded->picture.source);
    if (drawing && session.sizeFromDrawing) {
      if (SetSizeFromDrawing(session, settings, *drawing) != SizeOutcome::Set) return PassOutcome::Failed;
      // The size taken from the drawing is in the window now, so the settings read earlier are out
      // of date. The two texts also go into the handover, where they outlive this pass.
      settings = ReadJobSettings(session.window());
      handover.drawingSize.emplace(session.window().text(Control::Breite),
                                   session.window().text(Control::Hoehe));
    }
  } else {
    // The exchange moves the block out and leaves an empty one in the handover, so this pass owns
    // the pixels and can free them after resampling.
    source = SourceBitmap(std::exchange(handover.block, {}));
  }

  MonoRaster raster;
  if (drawing) {
    // Drawn straight at the target's dots: the box at DotProInch is the size a bitmap of the
    // drawing would have, and the trimming leaves it as it is, so that every layer drawn
    // over the same outline comes out the same size.
    const DrawingBox box = drawing->box();
    // A side of 100 mm at 600 dpi is about 100 / 25.4 * 600 = 2362 dots. These dots play the part
    // that a bitmap's width and height play in the other branch.
    const std::optional<uint32_t> width = BoxSideInDots(box.widthMm, settings.DotProInch);
    const std::optional<uint32_t> height = BoxSideInDots(box.heightMm, settings.DotProInch);
    if (!width || !height) return stopWith(kTargetOutOfRange, PassOutcome::Failed);
    if (session.showSourceSize) {
      session.window().setText(Control::X_Dot, "X_Dot= " + std::to_string(*width));
      session.window().setText(Control::Y_Dot, "Y_Dot= " + std::to_string(*height));
      // Clearing the flag makes the display happen once, so a later pass does not overwrite it
      // with the size of an intermediate result.
      session.showSourceSize = false;
    }
    if (session.progress != nullptr) session.progress->sourcePrepared(*width, *height);
    const std::optional<TargetSize> target = ComputeTargetSize(
        settings, static_cast<int32_t>(*width), static_cast<int32_t>(*height));
    if (!target) return stopWith(kTargetOutOfRange, PassOutcome::Failed);
    if (cancelled(PassStage::Resampling)) return PassOutcome::Failed;
    try {
      raster = drawing->draw(static_cast<uint32_t>(target->width),
                             static_cast<uint32_t>(target->height));
    } catch (const std::bad_alloc&) {
      return stopWith("Zu wenig Speicher", PassOutcome::Failed);
    } catch (const std::runtime_error&) {
      return stopWith(kPlotDrawingFailed, PassOutcome::Failed);  // the plot library failed
    }
    drawing.reset();
    // draw() is not told about the inversion, so it is done on the finished raster. In the bitmap
    // branch the resampling does it through its settings.
    if (invert) InvertDots(raster);
  } else {

  if (!source.hasHeader()) return stopWith(kUnsupportedFormat, PassOutcome::Failed);
  // Shown before FixUpSource and the trimming, so the fields give the size as loaded, not the one
  // left after cutting.
  if (session.showSourceSize) {
    session.window().setText(Control::X_Dot, "X_Dot= " + std::to_string(source.width()));
    session.window().setText(Control::Y_Dot, "Y_Dot= " + std::to_string(source.height()));
    session.showSourceSize = false;
  }
  if (!FixUpSource(source, settings)) return stopWith(kUnsupportedFormat, PassOutcome::Failed);
  // Trimming has to come before ComputeTargetSize, which derives the target from the size that is
  // left. It needs invert to know which colour will count as white border.
  if (settings.WeissLoeschen) {
    if (cancelled(PassStage::Trimming)) return PassOutcome::Failed;
    TrimWhiteBorderForResampling(source, invert);
  }
  if (session.progress != nullptr) {
    session.progress->sourcePrepared(source.width(), source.height());
  }

  const std::optional<TargetSize> target =
      ComputeTargetSize(settings, source.width(), source.height());
  if (!target) return stopWith(kTargetOutOfRange, PassOutcome::Failed);

  try {
    // The resampling writes every byte of the rows.
    raster = MonoRaster(static_cast<uint32_t>(target->width),
                        static_cast<uint32_t>(target->height), MonoRaster::ToBeWritten{});
  } catch (const std::bad_alloc&) {
    return stopWith(kNoMemory, PassOutcome::Failed);
  }
  if (cancelled(PassStage::Resampling)) return PassOutcome::Failed;
  ResampleToRaster(source, raster, ResampleSettingsOf(settings, invert));
  // The source is done with: its memory serves the rasters still to come.
  source = SourceBitmap();
  }

  // The clean-up stages, in their fixed order.
  std::unique_ptr<PrinterHandle> printer;
  if (settings.SpitzenTrennen) {
    if (cancelled(PassStage::SeparatingSpikes)) return PassOutcome::Failed;
    SeparateSpikes(raster);
  }
  if (cancelled(PassStage::DeletingShortRuns)) return PassOutcome::Failed;
  // This first deletion, with its own limit SauberMinTVor, runs before the widening so that short
  // runs are gone before they could be thickened. The second one, with SauberMinT, works on the
  // widened raster.
  DeleteShortBlackRunsVertical(raster, settings.SauberMinTVor);
  DeleteShortBlackRunsHorizontal(raster, settings.SauberMinTVor);
  if (cancelled(PassStage::WideningBlack)) return PassOutcome::Failed;
  WidenBlackStage(raster, settings);
  if (cancelled(PassStage::DeletingShortRuns)) return PassOutcome::Failed;
  DeleteShortBlackRunsVertical(raster, settings.SauberMinT);
  DeleteShortBlackRunsHorizontal(raster, settings.SauberMinT);
  if (!toBitmap) {
    // The handle is not passed to PrintResult. Opening it proves that there is a default printer
    // before the remaining stages are worked through, and it stays open until this function
    // returns.
    printer = session.ui.printers.openDefaultPrinter();
    if (!printer) return stopWith(kPrinterNotOpened, PassOutcome::NoDefaultPrinter);
  }
  // A value of 0 switches the smoothing off altogether, and with it the corner rules and KreisZu.
  if (settings.WeissePixelUebernehmenT != 0) {
    if (cancelled(PassStage::SmoothingEdges)) return PassOutcome::Failed;
    SmoothEdges(raster, static_cast<uint32_t>(settings.WeissePixelUebernehmenT),
                SmoothingOptionsOf(settings));
  }
  if (cancelled(PassStage::WideningWhite)) return PassOutcome::Failed;
  WidenWhiteHorizontal(raster, static_cast<uint32_t>(settings.MinimumWeissT),
                       static_cast<uint32_t>(settings.MinimumPixelE));
  WidenWhiteVertical(raster, static_cast<uint32_t>(settings.MinimumWeissT),
                     static_cast<uint32_t>(settings.MinimumPixelE));
  // Mirroring comes after the clean-up, so the stages before it treat the picture the same way
  // whether or not it is mirrored.
  if (mirror) {
    if (cancelled(PassStage::Mirroring)) return PassOutcome::Failed;
    MirrorRows(raster);
  }
  if (cancelled(PassStage::Output)) return PassOutcome::Failed;

  // Printing ends here with the raster alone. Only the bitmap output gets the pass code, the turn
  // by 90 degrees and the handover, through which a further pass can receive its source.
  if (!toBitmap) return PrintResult(session, raster, settings.DotProInch);
  return OutputResultBitmap(session, raster, passCode, settings.DotProInch, settings.Dreh90Grad,
                            handover);
}

}  // namespace pcb
