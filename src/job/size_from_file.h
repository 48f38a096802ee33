#pragma once
// Taking the board's size from the file: Breite and Hoehe become the picture's size at the
// resolution the file states, in the unit MM_INCH chooses.

#include <cstdint>
#include <optional>
#include <string>

#include "form/job_settings.h"
#include "job/outcome.h"
#include "job/session.h"
#include "vector/vector_picture.h"

namespace pcb {

inline constexpr const char* kNoResolution = "Die Datei nennt keine Auflösung";

// The shortest size text for `dots` at `dotsPerInch` (inches, or millimetres when
// `millimetres`) from which the pass's own target-size computation, at a DotProInch of that
// resolution and a factor of 1, gives exactly `dots`. A resolution that is not a whole
// number cannot be set as DotProInch; the text is then the plain physical size.
std::string SizeTextForDots(uint32_t dots, double dotsPerInch, bool millimetres);

// Reads the file the pass would read (dialog or LastOutputFile), prepared as the pass
// prepares it (multiple of 8, trimming with Invers), and sets Breite and Hoehe from its size
// and resolution. Shows its outcome in Meldung1. Throws IntegerConversionError.
SizeOutcome SizeFromFileClick(Session& session);

// Breite and Hoehe from a drawing's box at DotProInch, in the unit MM_INCH chooses, with its
// outcome in Meldung1.
SizeOutcome SetSizeFromDrawing(Session& session, const JobSettings& settings, const VectorPicture& drawing);

// When the file at `path` is a Gerber layer, a drill file or a PDF or SVG plot: its size set
// from its box (a plot's trimmed artwork), as the window does when it opens one, Failed after
// a message. Nothing for any other file (or
// one that cannot be read: the pass says why). Throws IntegerConversionError.
std::optional<SizeOutcome> SizeFromDrawingFile(Session& session, const std::string& path);

}  // namespace pcb
