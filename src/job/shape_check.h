#pragma once
// Whether the size typed keeps the board's shape: Breite : Hoehe against the picture's width :
// height. The preview warns of it, and the command line adds a hint.

#include <cstdint>
#include <optional>

#include "form/window_model.h"

namespace pcb {

struct DotSize {
  int64_t width = 0;
  int64_t height = 0;
};

// A difference above this distorts the board visibly.
inline constexpr double kAspectTolerance = 0.005;

// Breite : Hoehe as typed against `source`'s width : height, as a relative difference; nothing
// when a side takes the source's own size (0 or no number). The correction factors do not
// count: they are meant to change the shape, as the printer stretches it.
std::optional<double> AspectDeviation(const WindowModel& window, const DotSize& source);

}  // namespace pcb
