#pragma once
// The places of a preview's result that are too thin to etch: tracks and gaps below the
// limits in mm, each with the facts the preview lists.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "filters/changes.h"
#include "filters/width_check.h"
#include "raster/mono_raster.h"

namespace pcb {

// A colour of its own, apart from the changes' red and blue and from black and white.
inline constexpr Rgb kNarrowMarkColour{204, 0, 204};

inline constexpr double kDefaultLimitMm = 0.2;

enum class NarrowKind : uint8_t { Track, Gap };

struct NarrowMark {
  NarrowKind kind = NarrowKind::Track;
  NarrowPlace place;
  friend bool operator==(const NarrowMark&, const NarrowMark&) = default;
};

struct CheckLimits {
  double trackMm = kDefaultLimitMm;
  double gapMm = kDefaultLimitMm;
};

// A limit as the user types it: a positive number of mm with a decimal point or comma.
std::optional<double> ParseLimitMm(std::string_view text);

// Tracks first, then gaps, each narrowest first. Nothing when `stop` was requested before the
// check ended; a resolution of 0 marks nothing.
std::optional<std::vector<NarrowMark>> FindNarrowMarks(const MonoRaster& raster,
                                                       uint32_t dotsPerInch, CheckLimits limits,
                                                       std::stop_token stop = {});

// "Leiterbahn" or "Abstand", as the command line names them.
std::string_view NarrowKindName(NarrowKind kind);

// One line of the list: "Leiterbahn: 2 Punkte = 0,056 mm bei x 10, y 20".
std::string NarrowMarkText(const NarrowMark& mark, uint32_t dotsPerInch);

}  // namespace pcb
