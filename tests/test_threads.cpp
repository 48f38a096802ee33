// Every stage gives the same bytes on one thread as on all of them, on boards drawn at random
// and on the real board.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "bmp_fixture.h"
#include "board_fixture.h"
#include "filters/black_widening.h"
#include "filters/edge_smoothing.h"
#include "filters/mirror_turn.h"
#include "filters/short_black_runs.h"
#include "filters/spike_separation.h"
#include "filters/white_border.h"
#include "filters/white_widening.h"
#include "picture_io/result_bitmap.h"
#include "raster_text.h"

namespace pcb {
namespace {

struct Stage {
  const char* name;
  std::function<void(MonoRaster&)> run;
};

const std::vector<Stage>& Stages() {
  static const std::vector<Stage> stages = {
      {"SeparateSpikes", [](MonoRaster& r) { SeparateSpikes(r); }},
      {"DeleteShortBlackRunsVertical_1", [](MonoRaster& r) { DeleteShortBlackRunsVertical(r, 1); }},
      {"DeleteShortBlackRunsVertical_9", [](MonoRaster& r) { DeleteShortBlackRunsVertical(r, 9); }},
      {"DeleteShortBlackRunsHorizontal_2",
       [](MonoRaster& r) { DeleteShortBlackRunsHorizontal(r, 2); }},
      {"DeleteShortBlackRunsHorizontal_9",
       [](MonoRaster& r) { DeleteShortBlackRunsHorizontal(r, 9); }},
      {"WidenBlackHorizontal_24_13",
       [](MonoRaster& r) {
         WidenBlackHorizontal(r, {24, 13, false, WideningSide::Alternating});
       }},
      // Exact, a distance that lets many runs grow, and more passes than one run of chains
      // holds; the last runs until two passes in a row change nothing.
      {"WidenBlackHorizontal_9_2_exact",
       [](MonoRaster& r) {
         WidenBlackHorizontal(r, {9, 2, true, WideningSide::Alternating});
       }},
      {"WidenBlackHorizontal_70_1",
       [](MonoRaster& r) {
         WidenBlackHorizontal(r, {70, 1, false, WideningSide::Alternating});
       }},
      {"WidenBlackHorizontal_max_3",
       [](MonoRaster& r) {
         WidenBlackHorizontal(r, {UINT32_MAX, 3, false, WideningSide::Alternating});
       }},
      {"WidenBlackVertical_6_2",
       [](MonoRaster& r) { WidenBlackVertical(r, {6, 2, true, WideningSide::Alternating}); }},
      {"WidenBlackHV_5_1", [](MonoRaster& r) { WidenBlackHV(r, 5, 1); }},
      {"SmoothEdges_2", [](MonoRaster& r) { SmoothEdges(r, 2, SmoothingOptions{}); }},
      {"WidenWhiteHorizontal_6_3", [](MonoRaster& r) { WidenWhiteHorizontal(r, 6, 3); }},
      {"WidenWhiteVertical_6_3", [](MonoRaster& r) { WidenWhiteVertical(r, 6, 3); }},
      // Above the reach of the column prefilter, every column is scanned.
      {"WidenWhiteVertical_40_2", [](MonoRaster& r) { WidenWhiteVertical(r, 40, 2); }},
      {"MirrorRows", [](MonoRaster& r) { MirrorRows(r); }},
      {"QuarterTurn", [](MonoRaster& r) { r = QuarterTurn(r); }},
      // The result block, decoded back into a raster of its stored width.
      {"EncodeResultBitmapToMemory",
       [](MonoRaster& r) {
         const ByteBlock block = EncodeResultBitmapToMemory(r, 900);
         MonoRaster stored(ResultFileStride(r.stride()) * 8, r.height());
         const std::size_t fileStride = stored.stride();
         for (uint32_t y = 0; y < r.height(); ++y) {
           const uint8_t* from =
               block.data() + kResultHeaderBytes + std::size_t{r.height() - 1 - y} * fileStride;
           for (std::size_t i = 0; i < fileStride; ++i) {
             stored.row(y)[i] = static_cast<uint8_t>(~from[i]);
           }
         }
         r = std::move(stored);
       }},
  };
  return stages;
}

// The stage on all threads, after checking that one thread gives the same.
MonoRaster OnBoth(const Stage& stage, const MonoRaster& input) {
  MonoRaster one = input;
  RunOnOneThread([&] { stage.run(one); });
  MonoRaster many = input;
  stage.run(many);
  EXPECT_TRUE(one == many) << stage.name << " on " << input.width() << "x" << input.height();
  return many;
}

class EveryStage : public testing::TestWithParam<std::size_t> {};

TEST_P(EveryStage, OneThreadAsManyOnRandomBoards) {
  const Stage& stage = Stages()[GetParam()];
  std::mt19937 rng(4711 + static_cast<unsigned>(GetParam()));
  // Sizes across word and band edges, and large enough for many ranges per stage.
  struct Size {
    uint32_t width, height;
  };
  for (const Size size : {Size{1, 1}, Size{7, 300}, Size{65, 129}, Size{517, 263},
                          Size{1031, 411}, Size{2049, 97}, Size{9001, 67}}) {
    OnBoth(stage, test::RandomBoard(rng, size.width, size.height));
  }
  // Noise touches every edge between ranges and bands.
  OnBoth(stage, test::RandomRaster(rng, 777, 333, 45));
  OnBoth(stage, test::RandomRaster(rng, 40001, 23, 45));
  // So many rows that the records the widening keeps of them take more than the blocks its
  // threads share, and come from the heap.
  OnBoth(stage, test::RandomRaster(rng, 40, 50001, 45));
}

TEST_P(EveryStage, OneThreadAsManyOnTheRealBoard) {
  const MonoRaster board = test::BoardAt900Dpi();
  if (board.width() == 0) GTEST_SKIP() << "board artwork not found under " << PCBPRINT_TESTDATA_DIR;
  OnBoth(Stages()[GetParam()], board);
}

INSTANTIATE_TEST_SUITE_P(Stages, EveryStage, testing::Range<std::size_t>(0, Stages().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::string(Stages()[info.param].name);
                         });

// Short runs `run` dots long, `period` dots apart, that move `step` dots from row to row
// (leftwards when `left`): every row finds the runs of the row above just beyond its own ends.
MonoRaster Staircase(uint32_t width, uint32_t height, uint32_t run, uint32_t step, uint32_t period,
                     bool left) {
  MonoRaster r(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t shift = y * step % period;
    for (uint32_t x0 = left ? (period - shift) % period : shift; x0 < width; x0 += period) {
      for (uint32_t x = x0; x < std::min(width, x0 + run); ++x) SetPixel(r.row(y), x);
    }
  }
  return r;
}

// Vertical stripes whose every other row is moved by `offset` dots, like courses of bricks.
MonoRaster Bricks(uint32_t width, uint32_t height, uint32_t run, uint32_t period,
                  uint32_t offset) {
  MonoRaster r(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x0 = y % 2 == 0 ? 0 : offset; x0 < width; x0 += period) {
      for (uint32_t x = x0; x < std::min(width, x0 + run); ++x) SetPixel(r.row(y), x);
    }
  }
  return r;
}

// The rows of a horizontal pass read the row above as the pass left it. On pictures where the
// pixels a row gains turn the corner tests of the row below, many threads must still give the
// bytes of one.
TEST(WidenBlackHorizontalThreads, RowsThatTurnTheTestsOfTheRowBelow) {
  if (ThreadCount() == 1) GTEST_SKIP() << "only one thread here";
  struct Setting {
    uint32_t minWidth, minGap;
    bool exact;
  };
  const Setting settings[] = {{2, 0, false}, {3, 1, false}, {3, 1, true}, {4, 0, false},
                              {5, 2, false}, {9, 0, true},  {24, 13, false}};
  std::mt19937 rng(31337);
  for (const uint32_t width : {63u, 64u, 65u, 129u, 200u, 1031u}) {
    for (const uint32_t height : {64u, 97u, 300u}) {
      const std::vector<MonoRaster> pictures = {
          test::RandomRaster(rng, width, height, 8),
          test::RandomRaster(rng, width, height, 20),
          test::RandomRaster(rng, width, height, 35),
          test::RandomRaster(rng, width, height, 55),
          Staircase(width, height, 1, 2, 7, false),
          Staircase(width, height, 2, 3, 11, true),
          Staircase(width, height, 1, 3, 9, true),
          Staircase(width, height, 3, 2, 16, false),
          Bricks(width, height, 1, 5, 2),
          Bricks(width, height, 2, 9, 4),
      };
      for (std::size_t i = 0; i < pictures.size(); ++i) {
        for (const Setting& s : settings) {
          MonoRaster one = pictures[i];
          RunOnOneThread([&] {
            WidenBlackHorizontal(one, {s.minWidth, s.minGap, s.exact, WideningSide::Alternating});
          });
          MonoRaster many = pictures[i];
          WidenBlackHorizontal(many, {s.minWidth, s.minGap, s.exact, WideningSide::Alternating});
          ASSERT_TRUE(one == many) << "picture " << i << " of " << width << "x" << height << " W "
                                   << s.minWidth << " D " << s.minGap << " exact " << s.exact;
        }
      }
    }
  }
}

// A picture of `width` × `height` dots that repeats a small drawn tile.
MonoRaster Tiled(const std::vector<std::string>& tile, uint32_t width, uint32_t height) {
  std::vector<std::string> rows(height);
  for (uint32_t y = 0; y < height; ++y) {
    const std::string& t = tile[y % tile.size()];
    for (uint32_t x = 0; x < width; ++x) rows[y] += t[x % t.size()];
  }
  return test::RasterFromRows(rows);
}

// The passes after the first scan their bands ahead too, the first row of a band reading the
// row above as it was before the pass. On tiles whose runs grow by a dot a pass, in step with
// the runs of the neighbour rows, the dots a row gains in a later pass turn the corner tests
// of the row below, so that the bands of later passes are often put back and scanned again:
// many threads must still give the bytes of one.
TEST(WidenBlackHorizontalThreads, LaterPassesThatTurnTheTestsOfTheRowBelow) {
  if (ThreadCount() == 1) GTEST_SKIP() << "only one thread here";
  struct Case {
    std::vector<std::string> tile;
    uint32_t minWidth, minGap;
    bool exact;
  };
  // Found among random tiles: on 200 × 97 dots each puts back bands of two to nine later
  // passes.
  const Case cases[] = {
      {{"00100001000", "11100000010", "00000011001", "01000100001"}, 16, 0, false},
      {{"10000000100000", "00000110010011", "00010000000000", "11001000000000"}, 18, 0, false},
      {{"1000001", "0100000"}, 8, 0, false},
      {{"000000000100100", "001011100100101", "100100100101000", "010011010010000"}, 24, 0,
       false},
      {{"1110000101", "1011000001"}, 13, 0, true},
      {{"01000010001010", "00100000000100"}, 14, 0, false},
      {{"0010000011", "1100000001"}, 10, 0, false},
      {{"00000010100000", "00001001001000", "00001000100000"}, 8, 0, false},
  };
  for (const uint32_t width : {97u, 200u, 1031u}) {
    for (const uint32_t height : {64u, 97u, 128u, 300u}) {
      for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const MonoRaster picture = Tiled(c.tile, width, height);
        MonoRaster one = picture;
        auto widen = [&](MonoRaster& r) {
          WidenBlackHorizontal(r, {c.minWidth, c.minGap, c.exact, WideningSide::Alternating});
        };
        RunOnOneThread([&] { widen(one); });
        MonoRaster many = picture;
        widen(many);
        ASSERT_TRUE(one == many) << "case " << i << " of " << width << "x" << height;
      }
    }
  }
}

// The trimming works on the source: one thread and many give the same header and bytes.
TEST(TrimWhiteBorderThreads, OneThreadAsMany) {
  std::vector<SourceBitmap> sources;
  if (std::optional<SourceBitmap> board = test::LoadBoard()) sources.push_back(std::move(*board));
  std::mt19937 rng(99);
  for (uint32_t width : {9u, 300u, 1201u}) {
    const MonoRaster drawn = test::RandomBoard(rng, width, 517);
    std::vector<std::string> rows = test::RowsOf(drawn);
    // Ink only inside a margin, so that there is a border to trim.
    for (std::size_t y = 0; y < rows.size(); ++y) {
      for (std::size_t x = 0; x < rows[y].size(); ++x) {
        if (y < 5 || y + 7 > rows.size() || x < 3 || x + 2 > rows[y].size()) rows[y][x] = '0';
      }
    }
    for (uint16_t depth : {1, 24}) {
      SourceBitmap source(test::Block(test::MakeBmp(rows, depth)));
      FillInImageSize(source);
      sources.push_back(std::move(source));
    }
  }
  for (const SourceBitmap& source : sources) {
    for (bool invert : {false, true}) {
      SourceBitmap one = source;
      RunOnOneThread([&] { TrimWhiteBorder(one, invert); });
      SourceBitmap many = source;
      TrimWhiteBorder(many, invert);
      EXPECT_TRUE(std::ranges::equal(one.bytes(), many.bytes()))
          << source.width() << "x" << source.height() << " invert " << invert;
    }
  }
}

}  // namespace
}  // namespace pcb
