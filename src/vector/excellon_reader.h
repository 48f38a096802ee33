#pragma once
// The Excellon drill reader: the M48 header (or none), METRIC and INCH with LZ and TZ, FMAT,
// decimal and implied-decimal coordinates, tools, hits, G85 slots, routed slots and R repeats.
// A faulty file throws VectorFileError naming the file, the line and the fault.

#include <string>
#include <string_view>
#include <vector>

#include "vector/artwork.h"

namespace pcb {

// A hole, or a slot from `at` to `to`, in millimetres with y growing upward.
struct DrillHole {
  Vec2 at;
  Vec2 to;
  double diameterMm = 0;
  bool slot = false;
};

struct DrillFile {
  std::vector<DrillHole> holes;
  std::vector<std::string> hints;
};

DrillFile ReadExcellon(std::string_view text, const std::string& fileName);

// Whether the bytes begin as a drill file does: M48, or a unit or tool statement, as the
// first line that is not a comment, and no Gerber word.
bool LooksLikeExcellon(std::string_view bytes);

}  // namespace pcb
