#pragma once
// A Gerber layer or a drill file as the source of a pass: recognised by its content, read
// with the outline and the drill file the command names, and drawn at the target's dots
// instead of being resampled.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "form/job_settings.h"
#include "vector/board_drawing.h"
#include "vector/vector_picture.h"

namespace pcb {

struct Session;

// What goes with one layer of a sheet instead of the settings' Konturdatei: the outline, a
// Gerber file whose extent is the box and which is not drawn.
struct VectorFiles {
  std::string outline;
};

// Whether the bytes are a Gerber or an Excellon file (never by the file's name).
bool IsVectorFile(std::span<const uint8_t> bytes);

// The drawing of the file's bytes over the session's outline (a sheet entry's) or else the
// settings' Konturdatei, with the settings' drill file and holes. Each hint is shown in Meldung1 as it comes; a refusal is shown there too, and
// gives nothing.
std::shared_ptr<const VectorPicture> ReadVectorSource(Session& session, const JobSettings& settings,
                                                      std::span<const uint8_t> bytes,
                                                      const std::string& path);

// How the settings ask for the holes to be drawn.
DrillMarks DrillMarksOf(const JobSettings& settings);

// The box's side in dots at `dotsPerInch`, rounded to the nearest; nothing above 65535 or
// below 1, so that a box too large is refused before anything is drawn.
std::optional<uint32_t> BoxSideInDots(double millimetres, uint32_t dotsPerInch);

inline constexpr const char* kNothingDrawn = "Die Datei zeichnet nichts";

// The button beside Bohrdatei: the open dialog for a drill file, whose path then fills the
// field; a dialog closed without a file leaves it as it was.
void ChooseDrillFileClick(Session& session);

// The button beside Konturdatei, alike for a Gerber outline.
void ChooseOutlineFileClick(Session& session);

}  // namespace pcb
