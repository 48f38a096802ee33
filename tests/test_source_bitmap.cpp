/*
 * Checks how a bitmap source reads its header, adjusts two of its fields, finds its pixel rows and
 * is judged readable. A test describes a bitmap as a Header, Build turns that into raw bytes, and
 * the SourceBitmap made from them is queried or changed in place. The fields need not agree with
 * each other or with the buffer, which is how malformed inputs are made.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "picture_io/source_bitmap.h"

namespace pcb {
namespace {

// Stores v lowest byte first, the order bitmap headers use: 1086 is 0x43E and becomes 3E 04 00 00.
// Nothing checks the bounds, so four bytes must exist from at.
void Put32(ByteBlock& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The defaults make a readable bitmap: 16 dots at 1 bit take 2 bytes, padded to 4, and 62 + 4 * 4
// = 78. No field follows from another, so a test that enlarges the picture must set imageSize and
// bufferSize too.
struct Header {
  int32_t width = 16;
  int32_t height = 4;
  uint16_t depth = 1;
  uint32_t compression = 0;
  uint32_t pixelOffset = 62;
  uint32_t imageSize = 16;  // 4 bytes per row
  uint32_t fileSize = 78;
  std::size_t bufferSize = 78;
};

SourceBitmap Build(const Header& h) {
  ByteBlock b(h.bufferSize, 0);
  if (b.size() >= 2) b[0] = 'B';
  if (b.size() >= 2) b[1] = 'M';
  // A buffer shorter than the header gets at most the signature, as these writes would run past
  // its end.
  if (b.size() >= SourceBitmap::kHeaderBytes) {
    Put32(b, 2, h.fileSize);
    Put32(b, 10, h.pixelOffset);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(h.width));
    // The cast keeps the bits of a negative height: -3 is stored as 0xFFFFFFFD and reads back as
    // -3.
    Put32(b, 22, static_cast<uint32_t>(h.height));
    b[26] = 1;
    b[28] = static_cast<uint8_t>(h.depth);
    b[29] = static_cast<uint8_t>(h.depth >> 8);
    Put32(b, 30, h.compression);
    Put32(b, 34, h.imageSize);
  }
  return SourceBitmap(std::move(b));
}

TEST(SourceBitmap, ReadsTheHeaderFields) {
  const SourceBitmap s = Build(Header{.width = 1001,
                                      .height = -3,
                                      .depth = 24,
                                      .compression = 3,
                                      .pixelOffset = 54,
                                      .imageSize = 777,
                                      .fileSize = 999});
  EXPECT_EQ(s.width(), 1001);
  EXPECT_EQ(s.height(), -3);
  EXPECT_EQ(s.bitsPerPixel(), 24);
  EXPECT_EQ(s.compression(), 3u);
  EXPECT_EQ(s.pixelOffset(), 54u);
  EXPECT_EQ(s.imageSize(), 777u);
  EXPECT_EQ(s.fileSize(), 999u);
}

TEST(SourceBitmap, FillInImageSizeOnlyWhenZero) {
  struct Case {
    uint32_t imageSize, fileSize, offset, expected;
  };
  for (const Case& c : {Case{0, 1086, 62, 1024}, Case{500, 1086, 62, 500}, Case{0, 62, 62, 0},
                        // A file size below the offset wraps around.
                        Case{0, 10, 62, 0xFFFFFFCCu}}) {
    SourceBitmap s = Build(Header{.pixelOffset = c.offset,
                                  .imageSize = c.imageSize,
                                  .fileSize = c.fileSize,
                                  .bufferSize = 1086});
    // A zero size becomes fileSize minus offset, 1086 - 62 = 1024. It comes from the header field,
    // not the buffer: that has 1086 bytes in the third case too, where the result is 0.
    FillInImageSize(s);
    EXPECT_EQ(s.imageSize(), c.expected) << c.fileSize << " " << c.offset;
    EXPECT_EQ(s.fileSize(), c.fileSize);
  }
}

TEST(SourceBitmap, WrappedImageSizeIsRefused) {
  // 10 - 62 wraps to 4294967244, which over 4 rows means 1073741811 bytes a row in a buffer of 78.
  SourceBitmap s = Build(Header{.imageSize = 0, .fileSize = 10});
  FillInImageSize(s);
  EXPECT_FALSE(IsReadableSource(s));
}

TEST(SourceBitmap, CutWidthTruncatesTowardZero) {
  struct Case {
    int32_t width, expected;
  };
  // 1001 loses its remainder of 1. -15 has to give -8, where clearing the low three bits would
  // give -16.
  for (const Case& c : {Case{1001, 1000}, Case{7, 0}, Case{8, 8}, Case{16, 16}, Case{15, 8},
                        Case{-15, -8}, Case{0, 0}}) {
    SourceBitmap s = Build(Header{.width = c.width});
    const std::vector<uint8_t> before(s.bytes().begin(), s.bytes().end());
    CutWidthToMultipleOf8(s);
    EXPECT_EQ(s.width(), c.expected) << c.width;
    // Only the width field changes.
    std::vector<uint8_t> after(s.bytes().begin(), s.bytes().end());
    // Bytes 18 to 21 hold the width; with the old ones put back, one comparison covers all the
    // others.
    for (std::size_t i = 18; i < 22; ++i) after[i] = before[i];
    EXPECT_EQ(after, before);
  }
}

// The division drops its remainder, so 100 bytes over 3 rows give 33. 65535 is the most the 16-bit
// result can hold.
TEST(SourceBitmap, RowBytesIsImageSizeOverHeight) {
  struct Case {
    int32_t height;
    uint32_t imageSize;
    uint16_t rowBytes;
  };
  // 10 x 20 at 24 bits: 30 bytes of pixels and 2 of padding; the real board: 684.
  for (const Case& c :
       {Case{20, 640, 32}, Case{5118, 3500712, 684}, Case{3, 100, 33}, Case{1, 65535, 65535}}) {
    const SourceBitmap s = Build(Header{.height = c.height, .imageSize = c.imageSize});
    EXPECT_EQ(s.sourceRowBytes(), c.rowBytes) << c.imageSize;
  }
}

// Rows are stored bottom up: row 0, the top one, is the last of four and starts at 62 + 12 = 74.
TEST(SourceBitmap, RowsAreAddressedFromTheTop) {
  SourceBitmap s = Build(Header{});
  EXPECT_EQ(s.pixelRow(0) - s.bytes().data(), 62 + 3 * 4);
  EXPECT_EQ(s.pixelRow(3) - s.bytes().data(), 62);
}

// Bits round up to whole bytes, so 9 dots at 1 bit need 2. Row padding is not counted: 10 dots at
// 24 bits give 30, not 32.
TEST(SourceBitmap, BytesForPixels) {
  EXPECT_EQ(BytesForPixels(1, 1), 1u);
  EXPECT_EQ(BytesForPixels(8, 1), 1u);
  EXPECT_EQ(BytesForPixels(9, 1), 2u);
  EXPECT_EQ(BytesForPixels(10, 24), 30u);
}

// Several limits are tested as a pair, just inside and just outside, with the other fields
// enlarged so that nothing else refuses the bitmap. Width 33 needs 5 bytes where the row has 4,
// and 6 dots at 24 bits need 18 where it has 16.
TEST(SourceBitmap, ReadableSourceGuard) {
  struct Case {
    const char* name;
    Header header;
    bool readable;
  };
  // 16 x 4 at 1 bit: rows of 4 bytes, 2 of them pixels; the top row ends at 62 + 12 + 2 = 76.
  const Case cases[] = {
      {"well formed", Header{}, true},
      {"top row without its padding", Header{.bufferSize = 76}, true},
      {"top row one byte short", Header{.bufferSize = 75}, false},
      {"too short for the header", Header{.bufferSize = 53}, false},
      {"empty", Header{.bufferSize = 0}, false},
      {"offset outside", Header{.pixelOffset = 78}, false},
      {"pixel data inside the header", Header{.pixelOffset = 6}, false},
      {"pixel data right after the header", Header{.pixelOffset = 54}, true},
      {"offset far outside", Header{.pixelOffset = 0xFFFFFFF0u}, false},
      {"rows outside", Header{.imageSize = 20}, false},
      {"height 0", Header{.height = 0}, false},
      {"height negative", Header{.height = -4}, false},
      {"width 0", Header{.width = 0}, false},
      {"width negative", Header{.width = -16}, false},
      {"65536 columns", Header{.width = 65536, .imageSize = 4 * 8192, .bufferSize = 62 + 4 * 8192},
       false},
      {"65535 columns", Header{.width = 65535, .imageSize = 4 * 8192, .bufferSize = 62 + 4 * 8192},
       true},
      {"65536 rows",
       Header{.width = 8, .height = 65536, .imageSize = 65536, .bufferSize = 62 + 65536}, false},
      {"65535 rows",
       Header{.width = 8, .height = 65535, .imageSize = 65535, .bufferSize = 62 + 65535}, true},
      {"row bytes above 65535",
       Header{.width = 8, .height = 1, .imageSize = 65536, .bufferSize = 62 + 65536}, false},
      {"row bytes 65535",
       Header{.width = 8, .height = 1, .imageSize = 65535, .bufferSize = 62 + 65535}, true},
      // Buffers large enough that only the row length refuses these.
      {"row too short for the width", Header{.width = 33, .imageSize = 16, .bufferSize = 200},
       false},
      {"row just holds the width", Header{.width = 32, .imageSize = 16}, true},
      {"24 bits, row holds 5 pixels",
       Header{.width = 5, .depth = 24, .imageSize = 64, .bufferSize = 62 + 64}, true},
      {"24 bits, row short of 6 pixels",
       Header{.width = 6, .depth = 24, .imageSize = 64, .bufferSize = 200}, false},
      {"compressed", Header{.compression = 1}, false},
      {"depth 8", Header{.depth = 8}, false},
      {"depth 32", Header{.depth = 32}, false},
      {"depth 4", Header{.depth = 4}, false},
      {"depth 0", Header{.depth = 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsReadableSource(Build(c.header)), c.readable) << c.name;
}

TEST(SourceBitmap, RealBoardHeader) {
  const std::optional<SourceBitmap> board = test::LoadBoard();
  if (!board) GTEST_SKIP() << "board artwork not found: " << test::BoardPath();
  const SourceBitmap& s = *board;
  EXPECT_EQ(s.width(), 5466);
  EXPECT_EQ(s.height(), 5118);
  EXPECT_EQ(s.bitsPerPixel(), 1);
  // 5466 dots at 1 bit need 683.25 bytes, hence 684, which is already a multiple of 4.
  EXPECT_EQ(s.sourceRowBytes(), 684);
  EXPECT_TRUE(IsReadableSource(s));
}

}  // namespace
}  // namespace pcb
