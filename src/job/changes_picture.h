#pragma once
// The changes picture: the result beside the same command without clean-up, as a colour PNG
// of the result's size whose dots say what the clean-up removed and added.

#include <cstdint>
#include <optional>
#include <string>

#include "form/window_model.h"
#include "job/print_system.h"
#include "job/result_capture.h"
#include "raster/mono_raster.h"

namespace pcb {

enum class ChangesOutcome : uint8_t { Written, SizesDiffer, WriteFailed };

// The file is replaced only when complete.
ChangesOutcome WriteChangesPicture(const std::string& path, const MonoRaster& result,
                                   const MonoRaster& reference, uint32_t dotsPerInch);

// The German message of an outcome that wrote no picture.
std::string ChangesFailureMessage(ChangesOutcome outcome, const std::string& path,
                                  const MonoRaster& result, const MonoRaster& reference);

// The changes picture of a command that succeeded with `result`: the same command once more
// from the settings `before` it ran, with the clean-up switched off, compared dot by dot.
// The message when no picture was written.
std::optional<std::string> WriteChangesOfCommand(const std::string& path,
                                                 const WindowModel& before,
                                                 const std::string& input, PrintSystem& printers,
                                                 const ResultCopy& result,
                                                 const VectorFiles& vectorFiles = {});

}  // namespace pcb
