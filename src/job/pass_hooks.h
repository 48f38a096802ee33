#pragma once
// What a caller may watch of a command besides its messages: the stage it is in, a request to
// stop, and the finished raster of its last pass. A command without them runs as it always has.

#include <cstdint>

#include "raster/mono_raster.h"

namespace pcb {

enum class PassStage : uint8_t {
  Reading,
  Trimming,
  Resampling,
  SeparatingSpikes,
  DeletingShortRuns,
  WideningBlack,
  SmoothingEdges,
  WideningWhite,
  Mirroring,
  Output,
};

// The stage as the window names it.
const char* StageName(PassStage stage);

// Told of each pass and stage as it begins; asked between stages whether to stop. Called on the
// thread that runs the command.
class PassProgress {
 public:
  virtual ~PassProgress() = default;
  virtual void passStarted(unsigned pass, unsigned passes) = 0;
  virtual void stageStarted(PassStage stage) = 0;
  // The source's size as the target size is computed from it: after the cut to a multiple of
  // 8 and the trimming.
  virtual void sourcePrepared(int32_t /*width*/, int32_t /*height*/) {}
  virtual bool cancelRequested() = 0;
};

// Receives the raster of the command's only or last pass, turned and mirrored as it would be
// saved or printed.
class ResultSink {
 public:
  virtual ~ResultSink() = default;
  // True: the raster goes only here, nothing is saved or printed and no dialog is shown for it.
  virtual bool replacesOutput() const = 0;
  virtual void takeResult(const MonoRaster& raster, uint32_t dotsPerInch) = 0;
};

// Shown in Meldung1 when a command stops at a cancel request.
inline constexpr const char* kCancelledMessage = "Abgebrochen";

}  // namespace pcb
