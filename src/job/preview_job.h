#pragma once
// What the preview shows: the result the current settings make of the current source, the
// same without clean-up for the changes overlay, and the facts about sizes the window lists.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "filters/changes.h"
#include "form/window_model.h"
#include "job/pass_hooks.h"
#include "job/shape_check.h"
#include "raster/mono_raster.h"

namespace pcb {

struct PreviewRequest {
  WindowModel settings;  // a copy of the window's
  std::string sourcePath;
  bool withChanges = true;
};

enum class PreviewOutcome : uint8_t { Shown, Failed, Cancelled };

struct PreviewResult {
  PreviewOutcome outcome = PreviewOutcome::Failed;
  std::string message;  // the command's own words when it stopped
  MonoRaster result;
  std::optional<MonoRaster> reference;  // same size as the result, with changes wanted
  std::string referenceNote;            // why there is no reference although one was wanted
  ChangeCounts changes;
  uint32_t dotsPerInch = 0;
  unsigned passes = 1;
  std::optional<DotSize> sourceSize;  // of the first pass, after cutting and trimming
  bool trimmed = false;
  // Breite : Hoehe as typed against the source's (see AspectDeviation).
  std::optional<double> aspectDeviation;
  // The same against the source turned by a quarter: small where Breite and Hoehe are the
  // turned sizes, as the window holds them after an odd number of turned passes.
  std::optional<double> turnedAspectDeviation;
};

// Runs on any thread; `progress` may be null. The settings are never written back anywhere.
PreviewResult RunPreview(const PreviewRequest& request, PassProgress* progress);

}  // namespace pcb
