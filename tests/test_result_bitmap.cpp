/*
 * Pins down the byte stream EncodeResultBitmap hands to a ByteSink: three header writes, then one
 * write for each row, bottom row first, with dots inverted and rows padded to eight bytes.
 * RecordingSink keeps the writes apart, so tests can check where each call ends as well as what
 * joined() gives as a file. PixelRowsPlain builds the expected rows on its own for comparison with
 * random rasters. MemorySink is tested alone and then as the target of an encoding that cannot
 * fit.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bmp_fixture.h"
#include "picture_io/result_bitmap.h"
#include "raster_text.h"

namespace pcb {
namespace {

using test::RasterFromRows;
using Bytes = std::vector<uint8_t>;

// Keeps every write apart; takes each whole except, when asked, the row write `shortRow`
// (counted from the first stored row), of which it takes one byte less.
class RecordingSink : public ByteSink {
 public:
  explicit RecordingSink(long shortRow = -1) : shortRow_(shortRow) {}
  std::size_t write(std::span<const uint8_t> bytes) override {
    writes.emplace_back(bytes.begin(), bytes.end());
    // The current write is already stored, and three header writes come before the rows, so row 0
    // is seen at size 4 and row 4 at size 8. The sign test is needed: -1 cast to size_t plus 4
    // wraps to 3, which would shorten the third header write.
    const bool isShort = shortRow_ >= 0 && writes.size() == static_cast<std::size_t>(shortRow_) + 4;
    return isShort ? bytes.size() - 1 : bytes.size();
  }
  Bytes joined() const {
    Bytes all;
    for (const Bytes& w : writes) all.insert(all.end(), w.begin(), w.end());
    return all;
  }
  std::vector<Bytes> writes;

 private:
  long shortRow_;
};

// The plain form of the stored rows, byte by byte.
Bytes PixelRowsPlain(const MonoRaster& raster) {
  // Rounds the stride up to a multiple of 8: 2 gives 9 / 8 * 8 = 8, and 9 gives 16 / 8 * 8 = 16.
  const uint32_t fileStride = (raster.stride() + 7) / 8 * 8;
  Bytes rows;
  // The index is unsigned, so it is tested before it is decremented; a height of 0 skips the loop
  // instead of wrapping.
  for (uint32_t y = raster.height(); y-- > 0;) {
    for (uint32_t i = 0; i < fileStride; ++i) {
      // A black dot is a set bit in the raster but a cleared bit in the file. Padding is 0xFF, so
      // it reads as white.
      rows.push_back(i < raster.stride() ? static_cast<uint8_t>(~raster.row(y)[i]) : uint8_t{0xFF});
    }
  }
  return rows;
}


TEST(PixelsPerMetre, TruncatesTheProduct) {
  struct Case {
    uint32_t dpi, perMetre;
  };
  // 1 dpi is 39.37 dots per metre and must give 39. 254 dpi is exactly 10000, so a factor rounded
  // to 39.37 would fail here: 9999.98 truncates to 9999.
  for (const Case& c : {Case{254, 10000}, Case{300, 11811}, Case{900, 35433}, Case{600, 23622},
                        Case{1200, 47244}, Case{1, 39}, Case{0, 0}}) {
    EXPECT_EQ(PixelsPerMetre(c.dpi), c.perMetre) << c.dpi;
  }
}

TEST(EncodeResultBitmap, HeaderOfATenByThreeRaster) {
  RecordingSink sink;
  ASSERT_TRUE(EncodeResultBitmap(MonoRaster(10, 3), 254, sink));
  ASSERT_EQ(sink.writes.size(), 6u);
  EXPECT_EQ(sink.writes[0].size(), 14u);
  EXPECT_EQ(sink.writes[1].size(), 40u);
  // Palette entry 0 is black and entry 1 white, which is why the encoder has to invert the
  // raster's bits.
  EXPECT_EQ(sink.writes[2], (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
  const Bytes file = sink.joined();
  // 14 + 40 + 8 = 62 header bytes, then 3 rows of 8 bytes.
  ASSERT_EQ(file.size(), 86u);
  EXPECT_EQ(test::Get16(file, 0), 19778);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(test::Get32(file, 2), 86u);
  EXPECT_EQ(test::Get32(file, 6), 0u);
  EXPECT_EQ(test::Get32(file, 10), 62u);
  EXPECT_EQ(test::Get32(file, 14), 40u);
  // The header carries the padded width, 8 bytes * 8 = 64 dots, not the raster's own 10.
  EXPECT_EQ(test::Get32(file, 18), 64u);
  EXPECT_EQ(test::Get32(file, 22), 3u);
  EXPECT_EQ(test::Get16(file, 26), 1);
  EXPECT_EQ(test::Get16(file, 28), 1);
  EXPECT_EQ(test::Get32(file, 30), 0u);
  EXPECT_EQ(test::Get32(file, 34), 24u);
  EXPECT_EQ(test::Get32(file, 38), 10000u);
  EXPECT_EQ(test::Get32(file, 42), 10000u);
  EXPECT_EQ(test::Get32(file, 46), 2u);
  EXPECT_EQ(test::Get32(file, 50), 0u);
  for (std::size_t i = 62; i < 86; ++i) EXPECT_EQ(file[i], 0xFF) << i;
}

TEST(EncodeResultBitmap, RowsArePaddedToEightBytes) {
  struct Case {
    uint32_t width, fileStride;
  };
  // The widths sit on both sides of each step: 64 dots fill 8 bytes, 65 need 9 and so take 16.
  // 4100 dots need 513 bytes, padded to 520.
  for (const Case& c : {Case{1, 8}, Case{9, 8}, Case{16, 8}, Case{57, 8}, Case{64, 8}, Case{65, 16},
                        Case{72, 16}, Case{128, 16}, Case{129, 24}, Case{4100, 520}}) {
    RecordingSink sink;
    ASSERT_TRUE(EncodeResultBitmap(MonoRaster(c.width, 2), 300, sink));
    ASSERT_EQ(sink.writes.size(), 5u) << c.width;
    EXPECT_EQ(sink.writes[3].size(), c.fileStride) << c.width;
    EXPECT_EQ(sink.writes[4].size(), c.fileStride) << c.width;
    const Bytes file = sink.joined();
    EXPECT_EQ(test::Get32(file, 18), c.fileStride * 8) << c.width;
    EXPECT_EQ(test::Get32(file, 34), c.fileStride * 2) << c.width;
    EXPECT_EQ(file.size(), ResultBitmapSize(MonoRaster(c.width, 2).stride(), 2)) << c.width;
  }
}

TEST(EncodeResultBitmap, BlackAndWhiteRowsBottomFirst) {
  // Width 10: stride 2, pad 6. Top row all black, bottom row one black dot at the left.
  RecordingSink sink;
  ASSERT_TRUE(EncodeResultBitmap(RasterFromRows({"1111111111", "1000000000"}), 300, sink));
  ASSERT_EQ(sink.writes.size(), 5u);
  // The bottom row's 0x80 inverts to 0x7F. The top row is 0xFF 0xC0, so its second byte becomes
  // 0x3F, the six unused bits turning white.
  EXPECT_EQ(sink.writes[3], (Bytes{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(sink.writes[4], (Bytes{0x00, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(EncodeResultBitmap, NoRowsGiveTheBareHeader) {
  RecordingSink sink;
  EXPECT_TRUE(EncodeResultBitmap(MonoRaster(10, 0), 300, sink));
  ASSERT_EQ(sink.writes.size(), 3u);
  const Bytes file = sink.joined();
  ASSERT_EQ(file.size(), 62u);
  EXPECT_EQ(test::Get32(file, 2), 62u);
  EXPECT_EQ(test::Get32(file, 22), 0u);
  EXPECT_EQ(test::Get32(file, 34), 0u);
  EXPECT_EQ(test::Get32(file, 38), 11811u);
}

TEST(EncodeResultBitmap, StopsAtTheFirstShortRowWrite) {
  for (long shortRow : {0L, 1L, 4L}) {
    RecordingSink sink(shortRow);
    EXPECT_FALSE(EncodeResultBitmap(MonoRaster(70, 5), 300, sink)) << shortRow;
    // Three header writes plus the rows up to and including the short one; nothing may follow it.
    // Row 4 is the last of five, so even a short final write must give false.
    EXPECT_EQ(sink.writes.size(), static_cast<std::size_t>(shortRow) + 4) << shortRow;
  }
}

TEST(EncodeResultBitmap, HeaderWritesAreNotChecked) {
  class ShortHeaders : public ByteSink {
   public:
    std::size_t write(std::span<const uint8_t> bytes) override {
      ++count;
      return count <= 3 ? 0 : bytes.size();
    }
    int count = 0;
  } sink;
  EXPECT_TRUE(EncodeResultBitmap(MonoRaster(20, 4), 300, sink));
  // Three header writes that report 0 bytes taken, then all 4 rows: only the row writes decide the
  // result.
  EXPECT_EQ(sink.count, 7);
}

TEST(EncodeResultBitmap, MatchesThePlainRowsOnRandomRasters) {
  std::mt19937 rng(3);
  for (uint32_t width : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 127u, 128u, 129u, 200u, 513u, 4100u}) {
    for (uint32_t height : {1u, 2u, 5u}) {
      const MonoRaster raster = test::RandomBytesRaster(width, height, rng);
      RecordingSink sink;
      ASSERT_TRUE(EncodeResultBitmap(raster, 600, sink));
      const Bytes file = sink.joined();
      EXPECT_EQ(Bytes(file.begin() + 62, file.end()), PixelRowsPlain(raster)) << width;
      const ByteBlock block = EncodeResultBitmapToMemory(raster, 600);
      EXPECT_EQ(Bytes(block.begin(), block.end()), file) << width;
    }
  }
}

TEST(EncodeResultBitmap, ReadingTheRowsBackGivesTheSameDots) {
  std::mt19937 rng(11);
  const MonoRaster raster = test::RandomBytesRaster(77, 13, rng);
  const ByteBlock file = EncodeResultBitmapToMemory(raster, 900);
  // The row length comes from the file's own header, image size over height: 77 dots take 10
  // bytes, padded to 16, so 208 / 13 = 16.
  const uint32_t rowBytes = test::Get32(file, 34) / test::Get32(file, 22);
  MonoRaster back(raster.width(), raster.height());
  for (uint32_t v = 0; v < raster.height(); ++v) {
    const uint8_t* stored =
        file.data() + test::Get32(file, 10) + std::size_t{raster.height() - 1 - v} * rowBytes;
    for (uint32_t c = 0; c < raster.width(); ++c) {
      // The leftmost dot is the highest bit: column 10 is mask 0x20 in byte 1. A cleared bit means
      // black.
      if ((stored[c / 8] & (0x80u >> (c % 8))) == 0) SetPixel(back.row(v), c);
    }
  }
  EXPECT_EQ(back, raster);
}

TEST(MemorySink, FillsFrontToBackAndCutsAtTheEnd) {
  Bytes block(5, 0);
  MemorySink sink(block);
  EXPECT_EQ(sink.write(Bytes{1, 2}), 2u);
  // Only three of the four bytes still fit; the sink takes those and reports 3, and from then on
  // it reports 0.
  EXPECT_EQ(sink.write(Bytes{3, 4, 5, 6}), 3u);
  EXPECT_EQ(sink.write(Bytes{7}), 0u);
  EXPECT_EQ(sink.position(), 5u);
  EXPECT_EQ(block, (Bytes{1, 2, 3, 4, 5}));
}

TEST(MemorySink, TooSmallABlockEndsEncodingShort) {
  // The file needs 86 bytes and gets 85, so the last row write takes 7 of its 8 bytes and the
  // encoder reports failure.
  Bytes block(ResultBitmapSize(2, 3) - 1);
  MemorySink sink(block);
  EXPECT_FALSE(EncodeResultBitmap(MonoRaster(10, 3), 300, sink));
}

}  // namespace
}  // namespace pcb
