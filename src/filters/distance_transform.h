#pragma once
// The exact Euclidean distance transform of a 1-bit raster, in two separable passes on every
// core: down and up each column the nearest row of the other colour, then along each row the
// lower envelope of those columns' parabolas. Outside the picture is white without end, so
// black at the edge is bounded there and white at the edge is not. The width check reads the
// passes' own results (which dot of the other colour is nearest), besides the squared
// distances.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "base/large_block.h"
#include "filters/parabola_envelope.h"
#include "raster/mono_raster.h"

namespace pcb {

enum class FeatureColour : uint8_t { Black, White };

// Squared Euclidean distance from every dot of `colour` to the nearest dot of the other
// colour, row by row; dots of the other colour hold 0. kNoOtherColour where there is none
// (white dots of a picture without black).
inline constexpr uint64_t kNoOtherColour = UINT64_MAX;
std::vector<uint64_t> SquaredDistanceTransform(const MonoRaster& raster, FeatureColour colour);

// Columns are handled by stripes of a word, rows by chunks.
inline constexpr uint32_t kColumnsPerStripe = 64;
inline constexpr uint32_t kRowsPerChunk = 32;

// A number for every dot or centre of the picture: tens of megabytes, written whole by the
// stripes that fill it, so it is left unset and taken in huge pages (see LargeBlockAllocator).
// A check takes several one after another, of different sizes: each goes back to the system
// once used, so that the check holds no more memory than before.
using DistanceGrid = std::vector<int32_t, LargeBlockAllocator<int32_t, OnRelease::Return>>;

// Nearest row of the other colour within a column; none for white dots of a column without
// black (the outside is white, so it never bounds white).
inline constexpr int32_t kNoRow = std::numeric_limits<int32_t>::min();
inline constexpr int32_t kNoColumn = std::numeric_limits<int32_t>::min();

// Whether (x, y) has the colour; outside the picture only white.
bool IsColour(const MonoRaster& raster, FeatureColour colour, int64_t x, int64_t y);

// First pass, down and up each column: the nearest row of the other colour.
DistanceGrid NearestRowsInColumns(const MonoRaster& raster, FeatureColour colour);

// Second pass along one row: each dot's nearest dot of the other colour.
class NearestInRow {
 public:
  NearestInRow(const MonoRaster& raster, FeatureColour colour, const DistanceGrid& nearest);
  // Fills fx, fy (raster.width() each) for row y; fx is kNoColumn where there is none.
  void compute(uint32_t y, std::span<int32_t> fx, std::span<int32_t> fy);

 private:
  const MonoRaster& raster_;
  const DistanceGrid& nearest_;
  bool black_;
  ParabolaEnvelope envelope_;
};

}  // namespace pcb
