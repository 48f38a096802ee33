/*
 * Tests the cropping of a BMP to the bounding box of its ink, where ink is pure black or, when
 * inverted, anything else. Pictures are built from rows of text or from random bytes, then trimmed
 * in place; the main check is a byte-for-byte comparison with ReferenceTrim, a plain pixel loop
 * that makes the same header and row changes. The worked cases also state the expected picture as
 * text, which ties the reference itself to known results. The variant for resampling leaves the
 * rows unmoved, so it is judged by the rasters it yields. Trimming alters the bitmap it gets, so
 * whatever a check needs from the old state is taken before the call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "board_fixture.h"
#include "filters/resample.h"
#include "filters/white_border.h"
#include "picture_io/source_bitmap.h"
#include "raster/mono_raster.h"

namespace pcb {
namespace {

using test::Get32;
using test::Put32;

// Rows are given top first and end up in the file bottom first, which the offsets in
// SinglePixelHeader rely on. rowBytes is the full stored length of a row, padding included.
std::vector<uint8_t> BitmapBytes(uint16_t depth, uint32_t width,
                                 const std::vector<std::vector<uint8_t>>& rows, uint32_t rowBytes) {
  return test::BmpFromStoredRows(depth, width, rows, rowBytes);
}

// 'X' is ink (a 0 bit), '.' white; the bits past the width are `padBit`.
SourceBitmap PackedBitmap(const std::vector<std::string>& text, int padBit) {
  const uint32_t width = static_cast<uint32_t>(text.front().size());
  // Rows are padded to whole 32-bit words: 13 pixels take (13 + 31) / 32 * 4 = 4 bytes, 33 take 8.
  const uint32_t rowBytes = (width + 31) / 32 * 4;
  std::vector<std::vector<uint8_t>> rows;
  for (const std::string& t : text) {
    // The fill decides the padding bits; the loop below then sets only the bits inside the width.
    std::vector<uint8_t> row(rowBytes, padBit ? 0xFF : 0x00);
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t m = static_cast<uint8_t>(0x80 >> (x % 8));
      row[x / 8] = static_cast<uint8_t>(t[x] == 'X' ? row[x / 8] & ~m : row[x / 8] | m);
    }
    rows.push_back(row);
  }
  return SourceBitmap(test::Block(BitmapBytes(1, width, rows, rowBytes)));
}

// K black (0,0,0), W white, 1/2/3 a value of 1 in the blue/green/red byte, c light grey.
constexpr struct {
  char code;
  uint8_t bgr[3];
} kColours[] = {{'K', {0, 0, 0}}, {'W', {255, 255, 255}}, {'1', {1, 0, 0}},
                {'2', {0, 1, 0}}, {'3', {0, 0, 1}},       {'c', {200, 200, 200}}};

// Builds a 24-bit bitmap from the letters in kColours. The padding bytes are 0x5A, which is not
// black, so an inverted scan that ran past the width would take them for ink.
SourceBitmap TrueColourBitmap(const std::vector<std::string>& text) {
  const uint32_t width = static_cast<uint32_t>(text.front().size());
  // Five pixels need 15 bytes and get (15 + 3) / 4 * 4 = 16, so one byte of padding follows them.
  const uint32_t rowBytes = (3 * width + 3) / 4 * 4;
  std::vector<std::vector<uint8_t>> rows;
  for (const std::string& t : text) {
    std::vector<uint8_t> row(rowBytes, 0x5A);
    for (uint32_t x = 0; x < width; ++x) {
      for (const auto& c : kColours) {
        if (c.code == t[x]) std::copy(c.bgr, c.bgr + 3, row.begin() + 3 * x);
      }
    }
    rows.push_back(row);
  }
  return SourceBitmap(test::Block(BitmapBytes(24, width, rows, rowBytes)));
}

// Turns a bitmap back into the letters it was built from. It reads through the bitmap's own size
// and row pointers, so after a trim it shows what the new header describes. A '?' marks a colour
// outside the table, as a row moved by a wrong number of bytes would give.
std::vector<std::string> PictureText(const SourceBitmap& s) {
  std::vector<std::string> out;
  for (uint32_t v = 0; v < static_cast<uint32_t>(s.height()); ++v) {
    const uint8_t* row = s.pixelRow(v);
    std::string t;
    for (uint32_t x = 0; x < static_cast<uint32_t>(s.width()); ++x) {
      if (s.bitsPerPixel() == 1) {
        t += (row[x / 8] & (0x80 >> (x % 8))) ? '.' : 'X';
      } else {
        char code = '?';
        for (const auto& c : kColours) {
          if (std::equal(c.bgr, c.bgr + 3, row + 3 * x)) code = c.code;
        }
        t += code;
      }
    }
    out.push_back(t);
  }
  return out;
}

std::vector<uint8_t> BytesOf(const SourceBitmap& s) { return {s.bytes().begin(), s.bytes().end()}; }

// The trimming pixel by pixel and byte by byte, with 16-bit sides and row length.
void ReferenceTrim(std::vector<uint8_t>& b, bool invert) {
  const uint16_t depth = test::Get16(b, 28);
  const uint16_t width = static_cast<uint16_t>(Get32(b, 18));
  const uint16_t height = static_cast<uint16_t>(Get32(b, 22));
  const uint32_t imageSize = Get32(b, 34);
  const uint32_t offset = Get32(b, 10);
  if ((depth != 1 && depth != 24) || height == 0) return;
  // The row length comes from the image size and not from the width, so rows may carry any amount
  // of padding. The height check above also keeps this division from dividing by zero.
  const uint16_t s = static_cast<uint16_t>(imageSize / height);
  // y counts from the top, but the bottom row is stored first: with 5 rows, y = 0 lies 4 * s bytes
  // past the offset and y = 4 right at it.
  auto row = [&](uint32_t y) { return b.data() + offset + (height - 1 - y) * s; };
  auto ink = [&](uint32_t x, uint32_t y) {
    const uint8_t* r = row(y);
    const bool zero = depth == 1 ? (r[x / 8] >> (7 - x % 8) & 1) == 0
                                 : r[3 * x] == 0 && r[3 * x + 1] == 0 && r[3 * x + 2] == 0;
    return zero != invert;
  };
  bool found = false;
  uint32_t minx = 0, maxx = 0, miny = 0, maxy = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      if (!ink(x, y)) continue;
      // The first ink pixel seeds all four sides. The flag is needed because a box of zeros is
      // also the valid result for a single ink pixel at the top left.
      if (!found) {
        minx = maxx = x;
        miny = maxy = y;
        found = true;
      }
      minx = std::min(minx, x);
      maxx = std::max(maxx, x);
      miny = std::min(miny, y);
      maxy = std::max(maxy, y);
    }
  }
  // Without ink there is no box, and the bitmap keeps every byte, header included.
  if (!found) return;
  // Rows move left within their own storage and never up or down; bytes outside the moved part
  // keep their old values, which the byte comparison also covers.
  for (uint32_t y = miny; y <= maxy; ++y) {
    uint8_t* r = row(y);
    if (depth == 24) {
      // Going upwards is what makes the overlapping move work: the source is never left of the
      // target, so a byte is read before it is overwritten.
      for (uint32_t k = 0; k < 3 * (maxx - minx + 1); ++k) r[k] = r[3 * minx + k];
    } else {
      const uint32_t left = minx / 8, right = maxx / 8, shift = minx % 8;
      for (uint32_t k = 0; k <= right - left; ++k) {
        if (shift == 0) {
          r[k] = r[left + k];
        } else {
          // Each target byte joins the tail of one source byte to the head of the next. For minx =
          // 5 and maxx = 13, r[0] becomes r[0] << 5 | r[1] >> 3 and r[1] becomes r[1] << 5. Zeros
          // are shifted in after the box's last byte, but bits right of maxx inside that byte move
          // along.
          const uint32_t next = left + k + 1 <= right ? r[left + k + 1] : 0;
          r[k] = static_cast<uint8_t>(r[left + k] << shift | next >> (8 - shift));
        }
      }
    }
  }
  // The box's bottom row becomes the first stored row: with height 5, s = 4 and maxy = 2 the
  // offset grows by 4 * (5 - 1 - 2) = 8. The image size is rebuilt from s, so dividing it by the
  // new height still gives the old row length.
  Put32(b, 10, offset + s * (height - 1 - maxy));
  Put32(b, 18, maxx - minx + 1);
  Put32(b, 22, maxy - miny + 1);
  Put32(b, 34, s * (maxy - miny + 1));
}

// The letters in rows and expected are those of the builder the test uses, PackedBitmap or
// TrueColourBitmap.
struct TrimCase {
  const char* name;
  std::vector<std::string> rows;
  bool invert;
  std::vector<std::string> expected;  // empty: the bitmap stays unchanged, byte for byte
};

// Takes the bitmap by value because trimming changes it. The file size and row length have to
// survive every trim, since only the header fields and the pixels inside the rows change. The last
// check runs the reference on the same input, so a mistake in the reference shows up against the
// written result.
void RunCase(SourceBitmap source, const TrimCase& c) {
  const std::vector<uint8_t> before = BytesOf(source);
  const uint32_t fileSize = source.fileSize();
  const uint16_t rowBytes = source.sourceRowBytes();
  TrimWhiteBorder(source, c.invert);
  EXPECT_EQ(source.fileSize(), fileSize) << c.name;
  EXPECT_EQ(source.sourceRowBytes(), rowBytes) << c.name;
  if (c.expected.empty()) {
    EXPECT_EQ(BytesOf(source), before) << c.name;
  } else {
    EXPECT_EQ(PictureText(source), c.expected) << c.name;
  }
  std::vector<uint8_t> reference = before;
  ReferenceTrim(reference, c.invert);
  EXPECT_EQ(BytesOf(source), reference) << c.name;
}

TEST(TrimWhiteBorder, PackedCases) {
  const TrimCase cases[] = {
      {"all white", {"..........", "..........", ".........."}, false, {}},
      {"ink on every edge",
       {"X.........", "..........", ".........X"},
       false,
       {"X.........", "..........", ".........X"}},
      {"single pixel", {"..........", "......X...", ".........."}, false, {"X"}},
      {"width 20, padding bits are no ink",
       {"....................", "....................", ".....X..............",
        ".........X..........", ".............X......", "...................."},
       false,
       {"X........", "....X....", "........X"}},
      {"box starting on a byte",
       {"........................", "........X.......X.......", "..........X......X......"},
       false,
       {"X.......X.", "..X......X"}},
      {"shift across three bytes",
       {"...X.......................X....", "................................",
        ".......X........X..............."},
       false,
       {"X.......................X", ".........................", "....X........X..........."}},
      {"inverted: white bits are ink",
       {"XXXXXXXXX", "XXX.XXXXX", "XXXXX.XXX"},
       true,
       {".XX", "XX."}},
  };
  // Padding bits of 0 look like ink in the normal sense, so a scan that passed the width would
  // widen the box.
  for (const TrimCase& c : cases) RunCase(PackedBitmap(c.rows, 0), c);
}

// Moves one ink pixel through every row and through columns at the start of a byte, inside one and
// in the second byte. Rows are 4 bytes long, so a pixel in row y of 5 puts the new offset 4 * (4 -
// y) bytes further on, exactly where that row lay before.
TEST(TrimWhiteBorder, SinglePixelHeader) {
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x : {0u, 3u, 8u, 12u}) {
      std::vector<std::string> rows(5, std::string(13, '.'));
      rows[y][x] = 'X';
      SourceBitmap s = PackedBitmap(rows, 1);
      const uint32_t offset = s.pixelOffset();
      const uint32_t oldRow = static_cast<uint32_t>(s.pixelRow(y) - s.bytes().data());
      TrimWhiteBorder(s, false);
      EXPECT_EQ(s.width(), 1);
      EXPECT_EQ(s.height(), 1);
      EXPECT_EQ(s.imageSize(), 4u);
      EXPECT_EQ(s.pixelOffset(), offset + 4 * (4 - y));
      EXPECT_EQ(s.pixelOffset(), oldRow);
      EXPECT_EQ(PictureText(s), std::vector<std::string>{"X"});
    }
  }
}

TEST(TrimWhiteBorder, TrueColourCases) {
  const TrimCase cases[] = {
      {"a value of 1 is no ink", {"WWWW", "W1WW", "WW2W", "WWW3"}, false, {}},
      {"a value of 1 is ink when inverted", {"KKKK", "K1KK", "KK2K", "KKKK"}, true, {"1K", "K2"}},
      {"pure black is ink", {"WWWW", "WKWW", "WWWK"}, false, {"KWW", "WWK"}},
      {"artwork on black, inverted", {"KKKKK", "KKcKK", "KcWcK", "KKKKK"}, true, {"KcK", "cWc"}},
      {"black everywhere, inverted", {"KKK", "KKK"}, true, {}},
  };
  for (const TrimCase& c : cases) RunCase(TrueColourBitmap(c.rows), c);
}

TEST(TrimWhiteBorder, OtherDepthsStayUnchanged) {
  for (uint16_t depth : {4, 8, 16, 32}) {
    SourceBitmap s = PackedBitmap({"....", ".X..", "...."}, 0);
    // Overwrites the low byte of the depth field while the pixels stay one-bit. The ink in the
    // middle would be cropped to a single pixel if the depth were not checked.
    s.bytes()[28] = static_cast<uint8_t>(depth);
    const std::vector<uint8_t> before = BytesOf(s);
    TrimWhiteBorder(s, false);
    EXPECT_EQ(BytesOf(s), before) << depth;
  }
}

// Random pictures with garbage in the padding bits and bytes.
SourceBitmap RandomSource(std::mt19937& rng, uint16_t depth, uint32_t width, uint32_t height) {
  const uint32_t pixelBytes = BytesForPixels(width, depth);
  // The extra 0 to 9 bytes give row lengths that need not be multiples of four.
  const uint32_t rowBytes = pixelBytes + std::uniform_int_distribution<uint32_t>(0, 9)(rng);
  std::uniform_int_distribution<int> byte(0, 255);
  // Chosen independently of the sense the caller trims with. When the two disagree, the sparse
  // dots are the background and nearly all other pixels are ink, so large boxes occur as well as
  // small ones.
  const bool inkIsZero = rng() % 2 == 0;
  // Dots fall only inside this random window, which keeps empty margins around them. The
  // remainders hold x1 in x0 to width - 1: for width 9 and x0 = 6 it is 6, 7 or 8.
  const uint32_t x0 = rng() % width, x1 = x0 + rng() % (width - x0);
  const uint32_t y0 = rng() % height, y1 = y0 + rng() % (height - y0);
  const double density = std::uniform_real_distribution<double>(0.0, 0.05)(rng);
  std::bernoulli_distribution dot(density);
  std::vector<std::vector<uint8_t>> rows;
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row(rowBytes);
    for (uint8_t& b : row) b = static_cast<uint8_t>(byte(rng));
    for (uint32_t x = 0; x < width; ++x) {
      const bool ink = y >= y0 && y <= y1 && x >= x0 && x <= x1 && dot(rng);
      if (depth == 1) {
        const uint8_t m = static_cast<uint8_t>(0x80 >> (x % 8));
        const bool bit = ink != inkIsZero;
        row[x / 8] = static_cast<uint8_t>(bit ? row[x / 8] | m : row[x / 8] & ~m);
      } else {
        uint8_t* p = row.data() + 3 * x;
        if (ink == inkIsZero) {
          p[0] = p[1] = p[2] = 0;
        } else {
          // One byte that is not zero is enough to make the pixel not black; the other two keep
          // their random values, zero included.
          p[rng() % 3] = static_cast<uint8_t>(1 + rng() % 255);
        }
      }
    }
    rows.push_back(row);
  }
  std::vector<uint8_t> b = BitmapBytes(depth, width, rows, rowBytes);
  // Sometimes the top row's padding is missing, so a scan past the width leaves the buffer.
  if (rng() % 2 == 0) b.resize(b.size() - (rowBytes - pixelBytes));
  return SourceBitmap(test::Block(b));
}

// Widths at and across the byte and word edges of a row.
constexpr uint32_t kRandomWidths[] = {1,  2,  7,  8,  9,  15,  16,  17,  63,
                                      64, 65, 71, 72, 73, 127, 128, 129, 200};

// The fixed seed makes a failure repeatable. Low densities also produce pictures with no ink,
// where both sides have to leave the bytes alone. Checking readability again afterwards makes sure
// the new offset and sizes still fit the buffer.
TEST(TrimWhiteBorder, MatchesReferenceOnRandomPictures) {
  std::mt19937 rng(20240611);
  for (uint16_t depth : {1, 24}) {
    for (uint32_t width : kRandomWidths) {
      for (int round = 0; round < 12; ++round) {
        const uint32_t height = 1 + rng() % 17;
        const bool invert = rng() % 2 == 0;
        SourceBitmap s = RandomSource(rng, depth, width, height);
        ASSERT_TRUE(IsReadableSource(s));
        std::vector<uint8_t> reference = BytesOf(s);
        ReferenceTrim(reference, invert);
        TrimWhiteBorder(s, invert);
        ASSERT_EQ(BytesOf(s), reference) << depth << " " << width << "x" << height;
        ASSERT_TRUE(IsReadableSource(s));
      }
    }
  }
}

// Every start bit and box length up to a few words, so the word steps of the row move meet
// each way a box can end; the white pixels right of the box are 1 bits that must not enter.
TEST(TrimWhiteBorder, EveryShiftAndBoxLength) {
  for (uint32_t minx = 0; minx < 17; ++minx) {
    for (uint32_t maxx = minx; maxx < 200; ++maxx) {
      std::vector<std::string> rows(3, std::string(200, '.'));
      // One dot in the top row and one in the bottom row set the left and right edges separately
      // while the height stays 3. Start columns 0 to 16 pass through every bit shift at least
      // twice.
      rows[0][minx] = 'X';
      rows[2][maxx] = 'X';
      SourceBitmap s = PackedBitmap(rows, 1);
      std::vector<uint8_t> reference = BytesOf(s);
      ReferenceTrim(reference, false);
      TrimWhiteBorder(s, false);
      ASSERT_EQ(BytesOf(s), reference) << minx << " " << maxx;
      ASSERT_EQ(s.width(), static_cast<int32_t>(maxx - minx + 1));
    }
  }
}

// Trimming for resampling leaves the rows where they are; every resampling of the result, at
// any size, check mode and sense, gives the raster of the trimmed copy. The sizes cross the
// source size both ways, so that columns next to the box's edges are sampled too.
TEST(TrimWhiteBorderForResampling, ResamplesAsTheMovedRows) {
  std::mt19937 rng(7031);
  for (uint16_t depth : {1, 24}) {
    for (uint32_t width : kRandomWidths) {
      for (int round = 0; round < 8; ++round) {
        const uint32_t height = 1 + rng() % 17;
        const bool invert = rng() % 2 == 0;
        SourceBitmap moved = RandomSource(rng, depth, width, height);
        SourceBitmap kept = moved;
        TrimWhiteBorder(moved, invert);
        TrimWhiteBorderForResampling(kept, invert);
        ASSERT_TRUE(IsReadableSource(kept));
        ASSERT_EQ(kept.width(), moved.width());
        ASSERT_EQ(kept.height(), moved.height());
        ResampleSettings settings;
        settings.invert = invert;
        settings.rowCheckMode = static_cast<uint8_t>(rng() % 4);
        settings.columnCheckMode = static_cast<uint8_t>(rng() % 4);
        settings.roundingHorizontal = static_cast<int32_t>(rng() % 2);
        // Gives 1 to 2 * n + 3, so a side of 4 is resampled to between 1 and 11 dots, both
        // shrinking and enlarging.
        const auto side = [&](int32_t n) { return static_cast<uint32_t>(1 + rng() % (2 * n + 3)); };
        MonoRaster fromMoved(side(moved.width()), side(moved.height()));
        // Takes its size from the first raster; calling side again would draw new random numbers
        // and the two could not be compared.
        MonoRaster fromKept(fromMoved.width(), fromMoved.height());
        ResampleToRaster(moved, fromMoved, settings);
        ResampleToRaster(kept, fromKept, settings);
        ASSERT_EQ(fromKept, fromMoved) << depth << " " << width << "x" << height << " first column "
                                       << kept.firstColumn();
      }
    }
  }
}

TEST(TrimWhiteBorder, RealBoardMatchesReference) {
  const std::optional<SourceBitmap> board = test::LoadBoard();
  if (!board) GTEST_SKIP() << "board artwork not found: " << test::BoardPath();
  const SourceBitmap& s = *board;
  for (bool invert : {false, true}) {
    // Each sense starts from a fresh copy, so the inverted trim does not work on an already
    // cropped board.
    SourceBitmap copy = s;
    std::vector<uint8_t> reference = BytesOf(copy);
    ReferenceTrim(reference, invert);
    TrimWhiteBorder(copy, invert);
    EXPECT_EQ(BytesOf(copy), reference) << invert;
  }
}

}  // namespace
}  // namespace pcb
