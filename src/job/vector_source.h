#pragma once
// A Gerber layer or a drill file as the source of a pass: recognised by its content, read
// with the outline and the drill file the command names, and drawn at the target's dots
// instead of being resampled.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "vector/board_drawing.h"
#include "vector/vector_picture.h"

namespace pcb {

struct Session;

// The files that go with a layer, and how its holes are drawn.
struct VectorFiles {
  std::string outline;  // a Gerber file whose extent is the box; not drawn
  std::string drill;    // an Excellon file whose holes are drawn white into the layer
  DrillMarks marks;
};

// Whether the bytes are a Gerber or an Excellon file (never by the file's name).
bool IsVectorFile(std::span<const uint8_t> bytes);

// The drawing of the file's bytes with the session's outline and drill file. Each hint is
// shown in Meldung1 as it comes; a refusal is shown there too, and gives nothing.
std::shared_ptr<const VectorPicture> ReadVectorSource(Session& session, std::span<const uint8_t> bytes,
                                                      const std::string& path);

// The box's side in dots at `dotsPerInch`, rounded to the nearest; nothing above 65535 or
// below 1, so that a box too large is refused before anything is drawn.
std::optional<uint32_t> BoxSideInDots(double millimetres, uint32_t dotsPerInch);

inline constexpr const char* kNothingDrawn = "Die Datei zeichnet nichts";

}  // namespace pcb
