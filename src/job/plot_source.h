#pragma once
// A PDF or SVG plot as the source of a pass: recognised by its content, read by the plot
// module, trimmed to its artwork when WeissLoeschen is ticked, and drawn at the target's dots
// instead of being resampled.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "form/job_settings.h"
#include "vector/vector_picture.h"

namespace pcb {

struct Session;

// Whether the bytes are a PDF file or an SVG document (never by the file's name).
bool IsPlotFile(std::span<const uint8_t> bytes);

// The session's page of the file, black by the settings' Schwelle, trimmed at DotProInch to
// its artwork when WeissLoeschen is ticked. Each hint is shown in Meldung1; a refusal is shown
// there too, and gives nothing.
std::shared_ptr<const VectorPicture> ReadPlotSource(Session& session,
                                                    std::span<const uint8_t> bytes,
                                                    const std::string& path,
                                                    const JobSettings& settings);

// The library failed while drawing the page (a font it cannot scale, for one).
inline constexpr const char* kPlotDrawingFailed =
    "Die Seite der PDF- oder SVG-Datei kann nicht gezeichnet werden";

}  // namespace pcb
