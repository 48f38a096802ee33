#pragma once
// One complete run of the pipeline: settings, source, target size, resampling, the clean-up
// stages in their fixed order, and the output.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "form/job_settings.h"
#include "job/outcome.h"
#include "job/session.h"
#include "job/status_texts.h"
#include "picture_io/source_bitmap.h"

namespace pcb {

// Pass numbers: 0 the only pass of a command, 1 to 254 the passes of a loop before the last,
// 255 the last pass of a loop.
inline constexpr uint8_t kOnlyPass = 0;
inline constexpr uint8_t kLastPassOfLoop = 255;

// One result bitmap handed from a pass to the next; empty when a command starts.
struct PassHandover {
  ByteBlock block;
  // Breite and Hoehe as the first pass set them from its drawing (Session::sizeFromDrawing):
  // the command leaves the window with these instead of the texts it began with.
  std::optional<std::pair<std::string, std::string>> drawingSize;
};

// What a pass does with its source and result besides the settings it reads itself.
struct PassOptions {
  bool toBitmap = false;  // the result goes to a BMP file (or the next pass), not the printer
  bool mirror = false;    // mirrored before it goes out; only the first pass of a loop
  bool invert = false;    // the source read inverted; only the first pass of a loop
};

// How the pass ended; PassValue gives its result, 0 or −1. Every outcome is shown in
// Meldung1. Throws IntegerConversionError.
PassOutcome ConversionPass(Session& session, uint8_t passCode, PassHandover& handover,
                           const PassOptions& options);

// The header fix-ups of the pass, in its order; the trimming follows them. False when the
// source cannot be read without leaving its bytes.
bool FixUpSource(SourceBitmap& source, const JobSettings& settings);

// The pass's own refusal of a target size outside what the converter handles (the other
// refusals are in job/status_texts.h).
inline constexpr const char* kTargetOutOfRange =
    "Zielgröße nicht möglich: je Richtung 1 bis 65535 Punkte";

}  // namespace pcb
