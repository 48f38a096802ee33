#pragma once
// The changes picture: the result beside the same command without clean-up, as a colour PNG
// of the result's size whose dots say what the clean-up removed and added.

#include <cstdint>
#include <string>

#include "raster/mono_raster.h"

namespace pcb {

enum class ChangesOutcome : uint8_t { Written, SizesDiffer, WriteFailed };

// The file is replaced only when complete.
ChangesOutcome WriteChangesPicture(const std::string& path, const MonoRaster& result,
                                   const MonoRaster& reference, uint32_t dotsPerInch);

// The German message of an outcome that wrote no picture.
std::string ChangesFailureMessage(ChangesOutcome outcome, const std::string& path,
                                  const MonoRaster& result, const MonoRaster& reference);

}  // namespace pcb
