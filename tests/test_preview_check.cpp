// The preview's list of places too thin to etch: limits as typed, both kinds in one list,
// the list's words, and a check that stops when asked.

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "job/preview_check.h"
#include "raster_text.h"

namespace pcb {
namespace {

// A track of 3 rows (y 10 to 12) and two slabs 4 columns apart (x 40 to 43); everything else
// is wide or open.
MonoRaster NarrowBoard() {
  std::vector<std::string> rows(80, std::string(120, '0'));
  for (int y = 10; y <= 12; ++y) {
    for (int x = 10; x < 90; ++x) rows[y][x] = '1';
  }
  for (int y = 40; y < 70; ++y) {
    for (int x = 20; x < 64; ++x) rows[y][x] = x >= 40 && x < 44 ? '0' : '1';
  }
  return test::RasterFromRows(rows);
}

TEST(PreviewCheck, LimitsTakeAPointOrACommaAndMustBePositive) {
  const struct {
    const char* text;
    std::optional<double> mm;
  } cases[] = {
      {"0.2", 0.2},     {"0,2", 0.2},       {" 1,5 ", 1.5}, {"0.15", 0.15}, {"0", std::nullopt},
      {"-0,2", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"0.2 mm", std::nullopt},
      {"1.000,5", std::nullopt}, {"inf", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLimitMm(c.text), c.mm) << c.text;
}

TEST(PreviewCheck, ListsTracksThenGapsWithTheirWidthAndPlace) {
  const std::optional<std::vector<NarrowMark>> marks =
      FindNarrowMarks(NarrowBoard(), 900, CheckLimits{0.2, 0.2});
  ASSERT_TRUE(marks.has_value());
  ASSERT_EQ(marks->size(), 2u);
  const NarrowMark& track = (*marks)[0];
  EXPECT_EQ(track.kind, NarrowKind::Track);
  EXPECT_EQ(track.place.width, 3u);
  EXPECT_EQ(track.place.y, 11u);
  EXPECT_GE(track.place.x, 10u);
  EXPECT_LT(track.place.x, 90u);
  const NarrowMark& gap = (*marks)[1];
  EXPECT_EQ(gap.kind, NarrowKind::Gap);
  EXPECT_EQ(gap.place.width, 4u);
  EXPECT_TRUE(gap.place.x == 41u || gap.place.x == 42u) << gap.place.x;
  // The mouth of the gap may count a row beyond the slabs' ends.
  EXPECT_GE(gap.place.y, 38u);
  EXPECT_LE(gap.place.y, 71u);
  EXPECT_EQ(NarrowMarkText(track, 900),
            "Leiterbahn: 3 Punkte = 0,085 mm bei x " + std::to_string(track.place.x) + ", y 11");
  EXPECT_EQ(NarrowMarkText(gap, 900), "Abstand: 4 Punkte = 0,113 mm bei x " +
                                          std::to_string(gap.place.x) + ", y " +
                                          std::to_string(gap.place.y));
}

TEST(PreviewCheck, EachLimitActsOnItsOwnKind) {
  const MonoRaster board = NarrowBoard();
  // At 900 dpi 3 dots are 0.085 mm and 4 dots 0.113 mm.
  const struct {
    double trackMm;
    double gapMm;
    std::vector<NarrowKind> kinds;
  } cases[] = {
      {0.2, 0.2, {NarrowKind::Track, NarrowKind::Gap}},
      {0.08, 0.2, {NarrowKind::Gap}},
      {0.2, 0.1, {NarrowKind::Track}},
      {0.05, 0.05, {}},
  };
  for (const auto& c : cases) {
    const auto marks = FindNarrowMarks(board, 900, CheckLimits{c.trackMm, c.gapMm});
    ASSERT_TRUE(marks.has_value());
    std::vector<NarrowKind> kinds;
    for (const NarrowMark& m : *marks) kinds.push_back(m.kind);
    EXPECT_EQ(kinds, c.kinds) << c.trackMm << " " << c.gapMm;
  }
}

TEST(PreviewCheck, StopsWhenAskedAndMarksNothingWithoutAResolution) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(FindNarrowMarks(NarrowBoard(), 900, CheckLimits{}, stop.get_token()).has_value());
  const auto none = FindNarrowMarks(NarrowBoard(), 0, CheckLimits{});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace pcb
