/*
 * Checks a copy of a raster turned on its side, where a line holds one column with 64 dots to a
 * word. Random rasters are read back dot by dot. Then marks decide what moves: MarkHere before
 * WriteBack for changes made in the copy, MarkRaster before Refresh for changes made in the
 * raster.
 */
#include "raster/transposed_raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "raster/mono_raster.h"
#include "raster_text.h"

namespace pcb {
namespace {

// Dot 0 is the highest bit of word 0; p = 100 is in word 1, shifted down by 63 - 36 = 27.
bool LineBit(const uint64_t* words, uint32_t p) {
  return ((words[p >> 6] >> (63 - (p & 63))) & 1) != 0;
}

// Sizes that end inside a word and inside a byte, and one of a single block.
constexpr struct {
  uint32_t width, height;
} kSizes[] = {{1, 1}, {64, 64}, {70, 130}, {200, 67}, {13, 300}};

TEST(TransposedRaster, ColumnsReadAsTheRasterAndTheWhiteLineIsWhite) {
  std::mt19937 rng(7);
  for (const auto& size : kSizes) {
    const MonoRaster raster = test::RandomRaster(rng, size.width, size.height, 40);
    TransposedRaster columns(raster);
    ASSERT_EQ(columns.lines(), raster.stride() * 8);
    for (uint32_t x = 0; x < size.width; ++x) {
      for (uint32_t y = 0; y < size.height; ++y) {
        ASSERT_EQ(LineBit(columns.Line(x), y), TestPixel(raster.row(y), x) != 0)
            << size.width << "x" << size.height << " at " << x << "," << y;
      }
    }
    for (uint32_t y = 0; y < size.height; ++y) EXPECT_FALSE(LineBit(columns.White(), y));
  }
}

TEST(TransposedRaster, OnlyMarkedBlocksGoBackAndComeBack) {
  MonoRaster raster(200, 130);
  TransposedRaster columns(raster);
  // Set in the copy: (3, 5) marked, (150, 100) not.
  columns.Line(3)[0] |= uint64_t{1} << (63 - 5);
  columns.Line(150)[1] |= uint64_t{1} << (63 - (100 - 64));
  // The mark names row 0 although the changed dot is in row 5: it covers a block, not a dot.
  columns.MarkHere(3, 0);
  columns.WriteBack(raster);
  EXPECT_TRUE(TestPixel(raster.row(5), 3));
  EXPECT_FALSE(TestPixel(raster.row(100), 150));
  // Set in the raster: (199, 129) marked, (0, 129) not.
  SetPixel(raster.row(129), 199);
  SetPixel(raster.row(129), 0);
  columns.MarkRaster(199, 129);
  columns.Refresh(raster);
  EXPECT_TRUE(LineBit(columns.Line(199), 129));
  EXPECT_FALSE(LineBit(columns.Line(0), 129));
}

}  // namespace
}  // namespace pcb
