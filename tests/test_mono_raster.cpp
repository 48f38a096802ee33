/*
 * Pins down the layout that code working on raw rows depends on: whole bytes per row with the
 * leftmost dot in the top bit, white as 0, zeroed spare bytes behind the rows, and a limit on each
 * side.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "raster/mono_raster.h"

namespace pcb {
namespace {

TEST(MonoRaster, StrideAndLastByteMaskFollowTheWidth) {
  struct Case {
    uint32_t width, stride;
    uint8_t mask;
  };
  // The mask covers the used bits of the last byte: 2745 is 343 * 8 + 1, hence 344 bytes and 0x80.
  // A multiple of 8 gives 0xFF, not 0.
  for (const Case& c : {Case{8, 1, 0xFF}, Case{9, 2, 0x80}, Case{2744, 343, 0xFF},
                        Case{2745, 344, 0x80}, Case{3, 1, 0xE0}, Case{1, 1, 0x80}}) {
    MonoRaster r(c.width, 2);
    EXPECT_EQ(r.stride(), c.stride) << c.width;
    EXPECT_EQ(r.lastByteMask(), c.mask) << c.width;
  }
}

TEST(MonoRaster, StartsWhiteWithSpareBytes) {
  MonoRaster r(10, 3);
  EXPECT_EQ(r.bytes().size(), 6u);
  for (std::size_t i = 0; i < 6 + MonoRaster::kSpareBytes; ++i) EXPECT_EQ(r.data()[i], 0);
}

TEST(MonoRaster, PixelOperationsTouchOnlyTheirBit) {
  MonoRaster r(16, 1);
  r.row(0)[1] = 0x40;
  // The result is the masked bit itself, not 1: dot 9 is bit 0x40 of byte 1.
  EXPECT_EQ(TestPixel(r.row(0), 9), 0x40);
  EXPECT_EQ(TestPixel(r.row(0), 8), 0);
  r.row(0)[0] = 0x5A;
  SetPixel(r.row(0), 0);
  EXPECT_EQ(r.row(0)[0], 0xDA);
  ClearPixel(r.row(0), 0);
  EXPECT_EQ(r.row(0)[0], 0x5A);
}

TEST(MonoRaster, SidesAreLimitedTo16Bits) {
  struct Case {
    uint32_t width, height;
    bool fits;
  };
  // The last two have no area at all and are still refused, so each side is held to the limit by
  // itself.
  for (const Case& c : {Case{kMaxRasterSide, 1, true}, Case{1, kMaxRasterSide, true},
                        Case{kMaxRasterSide + 1, 1, false}, Case{1, kMaxRasterSide + 1, false},
                        Case{0xFFFFFFFFu, 0, false}, Case{0, 0xFFFFFFFFu, false}}) {
    if (c.fits) {
      const MonoRaster r(c.width, c.height);
      EXPECT_EQ(r.width(), c.width);
      EXPECT_EQ(r.height(), c.height);
    } else {
      EXPECT_THROW(MonoRaster(c.width, c.height), std::length_error) << c.width << "x" << c.height;
    }
  }
}

}  // namespace
}  // namespace pcb
