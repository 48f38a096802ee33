#pragma once
// The print command run on a copy of the window's settings for the sake of its result alone:
// the open dialog answered with a given file, nothing saved or printed, nothing shown.

#include <cstdint>
#include <optional>
#include <string>

#include "form/window_model.h"
#include "job/pass_hooks.h"
#include "job/print_system.h"
#include "job/vector_source.h"
#include "raster/mono_raster.h"

namespace pcb {

struct CapturedResult {
  std::optional<MonoRaster> raster;  // the last pass's raster; nothing when the command stopped
  uint32_t dotsPerInch = 0;
  std::string message;  // what the command said last in Meldung1, or its integer error
  bool cancelled = false;
};

// Keeps a copy of the last pass's raster while it is saved or printed as usual, or, when it
// replaces the output, instead of that.
class ResultCopy final : public ResultSink {
 public:
  std::optional<MonoRaster> raster;
  uint32_t dotsPerInch = 0;
  bool replaces = false;
  bool replacesOutput() const override { return replaces; }
  void takeResult(const MonoRaster& r, uint32_t dpi) override {
    raster = r;
    dotsPerInch = dpi;
  }
};

// `settings` is the command's own copy: observers are dropped, the window it came from never
// hears of it. `printers` is asked only for the printer check of a printing command.
// `vectorFiles`: the outline that goes with a Gerber source of a sheet entry.
CapturedResult CaptureResult(WindowModel settings, const std::string& sourcePath,
                             PrintSystem& printers, PassProgress* progress = nullptr,
                             const VectorFiles& vectorFiles = {});

// The clean-up stages switched off, every other setting kept: what the resampling, trimming,
// turning and mirroring alone make of the source.
void SwitchOffCleanUp(WindowModel& settings);

}  // namespace pcb
