/*
 * Follows a sheet of boards from its parts to the finished raster: the blit that adds one raster
 * to another, the ring of a mark, the paper size read from text, the layout that places copies and
 * names those left out, and the composing that draws boards and furniture. Layout and composing
 * share the SheetBoardShape list, and a PlacedBoard points back into it by its entry. Expected
 * images are made dot by dot or drawn on a raster of their own, then compared as rows of text, so
 * a failure prints as a picture.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "drawing/bitmap_font.h"
#include "drawing/drawing.h"
#include "filters/mirror_turn.h"
#include "job/sheet_command.h"
#include "job/sheet_compose.h"
#include "job/sheet_layout.h"
#include "raster/raster_blit.h"
#include "raster_text.h"

namespace pcb {
namespace {

using test::RandomBoard;
using test::RandomRaster;
using test::RasterFromRows;
using test::RowsOf;

// The casts drop the sign, so callers must pass coordinates that are not negative and lie inside
// the raster.
bool Black(const MonoRaster& r, int64_t x, int64_t y) {
  return TestPixel(r.row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x)) != 0;
}

// Copies dot by dot instead of through the blit, so a fault in OrRasterAt can't hide itself in the
// comparison. The window has to lie inside r; the new raster starts white, so only black dots are
// set.
MonoRaster Cut(const MonoRaster& r, int64_t left, int64_t top, uint32_t width, uint32_t height) {
  MonoRaster out(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      if (Black(r, left + x, top + y)) SetPixel(out.row(y), x);
    }
  }
  return out;
}

// ---- the blit -------------------------------------------------------------------------------

TEST(OrRasterAt, AddsThePieceAtEveryBitOffsetAsDotByDotWould) {
  std::mt19937 rng(7);
  // Widths and places lie on and next to multiples of 8 and 64, where a piece starts or ends
  // inside a byte or crosses into the next word. The widest case ends at 71 + 200 = 271, still
  // inside the 300 columns.
  for (const uint32_t width : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 130u, 200u}) {
    for (const int64_t left : {0, 1, 5, 7, 8, 13, 63, 64, 71}) {
      const MonoRaster piece = RandomRaster(rng, width, 5, 50);
      // The target has dots of its own, which must survive, so a blit that overwrites instead of
      // adding would fail. The piece covers rows 3 to 7 of 9, leaving rows above and below to show
      // stray writes.
      MonoRaster target = RandomRaster(rng, 300, 9, 20);
      MonoRaster expected = target;
      for (uint32_t y = 0; y < piece.height(); ++y) {
        for (uint32_t x = 0; x < width; ++x) {
          if (Black(piece, x, y)) SetPixel(expected.row(y + 3), static_cast<uint32_t>(left) + x);
        }
      }
      ASSERT_TRUE(OrRasterAt(target, piece, left, 3));
      // Compared over the full stride and not just the 300 columns, so bits set behind the last
      // column are seen as well.
      EXPECT_EQ(RowsOf(target, target.stride() * 8), RowsOf(expected, expected.stride() * 8))
          << "width " << width << " at " << left;
    }
  }
}

// A piece that doesn't fit is refused whole, not clipped. The piece is 2 by 2, so at column 63 it
// would need 65 of the 64 columns, and at row 7 it would need 9 of the 8 rows.
TEST(OrRasterAt, RefusesAPlaceOutsideTheTarget) {
  MonoRaster target(64, 8);
  const MonoRaster piece = RasterFromRows({"11", "11"});
  for (const auto& [left, top] : std::vector<std::pair<int64_t, int64_t>>{
           {-1, 0}, {0, -1}, {63, 0}, {0, 7}}) {
    EXPECT_FALSE(OrRasterAt(target, piece, left, top));
  }
  // None of the refused calls may have set a dot before giving up.
  EXPECT_EQ(target, MonoRaster(64, 8));
  // The piece ending at the last column, in the row's last byte.
  EXPECT_TRUE(OrRasterAt(target, piece, 62, 6));
  EXPECT_TRUE(Black(target, 63, 7));
}

// ---- the mark's circle ----------------------------------------------------------------------

TEST(FillRing, SetsTheDotsWhoseCentreLiesOnTheLine) {
  // A dot's centre lies half a dot inside it, so 2.5 is the middle of dot 2. Dot (1,0) is then the
  // root of 1 + 4, about 2.24, away and gets set; dot (1,1) is at 1.41 and stays white. The ring
  // ends at column 4 and row 4, which leaves the last columns and the last row empty.
  MonoRaster r(7, 6);
  FillRing(r, 2.5, 2.5, 2, 1);  // distances in [1.5, 2.5)
  EXPECT_EQ(RowsOf(r), (std::vector<std::string>{
                           "0111000",
                           "1000100",
                           "1000100",
                           "1000100",
                           "0111000",
                           "0000000",
                       }));
  // The ring is centred on the corner dot, whose own distance 0 is below 0.5 and leaves it white.
  // Its neighbours at 1 and 1.41 lie within [0.5, 1.5). Unlike the blit, the ring is clipped and
  // not refused.
  MonoRaster clipped(3, 3);
  FillRing(clipped, 0.5, 0.5, 1, 1);  // left and top parts outside the raster
  EXPECT_EQ(RowsOf(clipped), (std::vector<std::string>{"010", "110", "000"}));
}

// ---- the paper ----------------------------------------------------------------------------

TEST(ParsePaperSize, TakesTheNamesAndWidthByHeightInMillimetres) {
  // Names are taken in upper or lower case. A size may have a decimal comma, a capital X, blanks
  // and a closing "mm".
  struct Case {
    const char* text;
    double width;
    double height;
  };
  for (const Case& c : std::vector<Case>{{"A4", 210, 297},
                                         {"a3", 297, 420},
                                         {"Letter", 215.9, 279.4},
                                         {"200x150", 200, 150},
                                         {"200,5X150mm", 200.5, 150},
                                         {"210 x 297 mm", 210, 297}}) {
    const std::optional<PaperSize> paper = ParsePaperSize(c.text);
    ASSERT_TRUE(paper) << c.text;
    EXPECT_DOUBLE_EQ(paper->widthMm, c.width) << c.text;
    EXPECT_DOUBLE_EQ(paper->heightMm, c.height) << c.text;
  }
  // No size, or none left inside the margins.
  for (const char* text : {"A5", "", "x", "200x", "x200", "0x200", "-5x200", "10x200", "200x10",
                           "200x150x3", "zwei x drei", "nanx200"}) {
    // Positive numbers are not enough: a side of 10 mm is refused as width and as height, as the
    // margins use it up.
    EXPECT_FALSE(ParsePaperSize(text)) << text;
  }
}

// ---- the layout -----------------------------------------------------------------------------

// At 100 dpi the furniture is a few dots: line 1, arm 10, gap 12, font 1.
constexpr uint32_t kDpi = 100;

// The label has two lines, the name and a fixed text that the label test draws again word for
// word; changing it here means changing it there.
SheetBoardShape Shape(uint32_t width, uint32_t height, uint32_t copies, std::string name) {
  return {width, height, copies, {name, "2027-01-04, 100 DPI"}, name};
}

TEST(SheetLayout, KeepsTheMarksClearOfTheBoxAndTheLabelBelowThem) {
  const SheetOptions options{kDpi, 6, false, true};
  const SheetGeometry g = GeometryFor(options);
  // An odd line has a middle column, so it can lie evenly about an axis.
  EXPECT_EQ(g.line % 2, 1);
  // 3 / 25.4 * 100 is 11.8 dots, rounded to 12.
  EXPECT_EQ(g.markGap, 12);  // 3 mm
  const std::vector<SheetBoardShape> shapes{Shape(40, 30, 1, "A")};
  const SheetLayout layout = LayOutSheet(shapes, options, {400, 400});
  ASSERT_EQ(layout.boards.size(), 1u);
  const PlacedBoard& b = layout.boards[0];
  MonoRaster sheet(layout.width, layout.height);
  // Only the furniture is drawn and no board, so a black dot above the label can only belong to a
  // mark.
  DrawSheetFurniture(sheet, layout, shapes, true);
  // No mark dot within 3 mm of the box, on either axis, and all of them above the label.
  int64_t lowestMark = -1;
  for (int64_t y = 0; y < b.labelTop; ++y) {
    for (int64_t x = 0; x < int64_t{layout.width}; ++x) {
      if (!Black(sheet, x, y)) continue;
      // The rows are walked downwards, so the last value kept is the lowest one.
      lowestMark = y;
      // Being near on one axis alone is allowed, as marks stand beside the corners. Only a dot
      // near on both axes lies inside the box grown by the gap.
      const bool nearX = x >= b.left - g.markGap && x < b.left + 40 + g.markGap;
      const bool nearY = y >= b.top - g.markGap && y < b.top + 30 + g.markGap;
      EXPECT_FALSE(nearX && nearY) << x << "," << y;
    }
  }
  // Also fails if no mark was drawn at all, as lowestMark would still be -1.
  EXPECT_GE(lowestMark, b.top + 30 + g.markGap);
  EXPECT_LT(lowestMark, b.labelTop - g.labelGap + 1);
  // The label: both lines in the calibration page's font, from the cell's left edge.
  EXPECT_EQ(b.labelLeft, b.left - g.margin);
  EXPECT_EQ(b.labelTop, b.top + 30 + g.margin + g.labelGap);
  // The expected label gets a raster as wide as the sheet, so the comparison also catches dots
  // left or right of the text and below it.
  MonoRaster label(layout.width, layout.height);
  DrawText(label, b.labelLeft, b.labelTop, g.fontScale, "A");
  DrawText(label, b.labelLeft, b.labelTop + g.linePitch, g.fontScale, "2027-01-04, 100 DPI");
  const auto rows = static_cast<uint32_t>(layout.height - b.labelTop);
  EXPECT_EQ(RowsOf(Cut(sheet, 0, b.labelTop, layout.width, rows)),
            RowsOf(Cut(label, 0, b.labelTop, layout.width, rows)));
}

TEST(SheetLayout, PlacesRowByRowAndNamesWhatIsLeftOut) {
  const SheetOptions options{kDpi, 6, false, true};
  const SheetGeometry g = GeometryFor(options);
  const std::vector<SheetBoardShape> shapes{Shape(60, 40, 3, "A"), Shape(500, 20, 1, "wide")};
  const CellSize cell = CellOf(g, shapes[0]);
  // Room for two cells side by side and one row of them; the third copy and the wide board are
  // left out, the sheet is not turned as that would place no more.
  const SheetArea area{static_cast<uint32_t>(2 * cell.width + g.gap + 5),
                       static_cast<uint32_t>(cell.height + 20)};
  const SheetLayout layout = LayOutSheet(shapes, options, area);
  EXPECT_FALSE(layout.turned);
  ASSERT_EQ(layout.boards.size(), 2u);
  EXPECT_EQ(layout.boards[0].left, g.margin);
  // One cell and one gap further on, then the margin from the cell's edge to the board itself.
  EXPECT_EQ(layout.boards[1].left, cell.width + g.gap + g.margin);
  EXPECT_EQ(layout.boards[1].top, layout.boards[0].top);
  ASSERT_EQ(layout.leftOut.size(), 2u);
  // Entries and copies count from 0, so copy 2 is the third one. What is left out keeps the order
  // of the shapes.
  EXPECT_EQ(layout.leftOut[0].entry, 0u);
  EXPECT_EQ(layout.leftOut[0].copy, 2u);
  EXPECT_EQ(layout.leftOut[1].entry, 1u);

  // Nothing fits.
  EXPECT_TRUE(LayOutSheet(shapes, options, {50, 50}).boards.empty());
}

TEST(SheetLayout, TurnsThePaperWhereThatPlacesMore) {
  const SheetOptions options{kDpi, 6, false, true};
  const SheetGeometry g = GeometryFor(options);
  const std::vector<SheetBoardShape> shapes{Shape(100, 30, 2, "A")};
  const CellSize cell = CellOf(g, shapes[0]);
  // Upright the area takes one cell across and none below it; turned, two side by side.
  const SheetArea area{static_cast<uint32_t>(cell.height + 4),
                       static_cast<uint32_t>(2 * cell.width + g.gap + 4)};
  const SheetLayout layout = LayOutSheet(shapes, options, area);
  EXPECT_TRUE(layout.turned);
  // The layout reports the sheet as it is used, with the area's sides swapped; rasters are made
  // from these sizes and not from the area.
  EXPECT_EQ(layout.width, area.height);
  EXPECT_EQ(layout.height, area.width);
  EXPECT_EQ(layout.boards.size(), 2u);
  EXPECT_TRUE(layout.leftOut.empty());
}

// ---- composing ------------------------------------------------------------------------------

TEST(ComposeSheet, FindsEveryCopyDotForDotAtItsPlace) {
  std::mt19937 rng(11);
  const std::vector<MonoRaster> boards{RandomBoard(rng, 77, 50), RandomBoard(rng, 130, 41)};
  const std::vector<SheetBoardShape> shapes{Shape(77, 50, 3, "eins"), Shape(130, 41, 2, "zwei")};
  const SheetOptions options{kDpi, 6, false, true};
  const SheetLayout layout = LayOutSheet(shapes, options, {620, 700});
  // Three copies of one board and two of the other must all have found a place, or the loop below
  // would check fewer than intended.
  ASSERT_EQ(layout.boards.size(), 5u);
  // Records each request for a board, to show that copies share one raster instead of having it
  // made again for each place.
  std::vector<std::size_t> asked;
  const std::optional<MonoRaster> sheet =
      ComposeSheet(layout, shapes, true, [&](std::size_t entry) -> std::optional<MonoRaster> {
        asked.push_back(entry);
        return boards[entry];
      });
  ASSERT_TRUE(sheet);
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1}));  // each entry once
  for (const PlacedBoard& place : layout.boards) {
    const MonoRaster& board = boards[place.entry];
    EXPECT_EQ(RowsOf(Cut(*sheet, place.left, place.top, board.width(), board.height())),
              RowsOf(board))
        << "entry " << place.entry << " copy " << place.copy;
  }
  // A board that comes out at another size than laid out stops the sheet.
  EXPECT_FALSE(ComposeSheet(layout, shapes, true, [&](std::size_t) -> std::optional<MonoRaster> {
    // Entry 0 was laid out at 77 by 50 but is given 130 by 41 here. Drawing it anyway would run
    // over its marks and neighbours.
    return boards[1];
  }));
}

TEST(ComposeSheet, MakesAPocketWhoseLayersMarksAndFoldAreMirrorImages) {
  std::mt19937 rng(5);
  const MonoRaster top = RandomBoard(rng, 90, 60);
  const MonoRaster bottom = RandomBoard(rng, 90, 60);
  const std::vector<SheetBoardShape> shapes{Shape(90, 60, 1, "oben.png"),
                                            Shape(90, 60, 1, "unten.png")};
  // The third option is what differs from the other tests: with it the two boards become the
  // halves of one pocket, with a fold between them.
  const SheetOptions options{kDpi, 6, true, true};
  const SheetLayout layout = LayOutSheet(shapes, options, {600, 400});
  ASSERT_EQ(layout.boards.size(), 2u);
  ASSERT_EQ(layout.folds.size(), 1u);
  const std::optional<MonoRaster> sheet =
      ComposeSheet(layout, shapes, true, [&](std::size_t entry) -> std::optional<MonoRaster> {
        return entry == 0 ? top : bottom;
      });
  ASSERT_TRUE(sheet);
  const PlacedBoard& upper = layout.boards[0];
  const PlacedBoard& lower = layout.boards[1];
  EXPECT_FALSE(upper.mirrored);
  EXPECT_TRUE(lower.mirrored);
  EXPECT_EQ(RowsOf(Cut(*sheet, upper.left, upper.top, 90, 60)), RowsOf(top));
  // MirrorRows works in place, so a copy is turned and the board handed to ComposeSheet stays as
  // it was.
  MonoRaster mirrored = bottom;
  MirrorRows(mirrored);
  EXPECT_EQ(RowsOf(Cut(*sheet, lower.left, lower.top, 90, 60)), RowsOf(mirrored));

  // About the fold's middle column every dot outside the boards has its twin, from the tops of
  // the upper marks to the bottom of the lower ones; the labels below read left to right.
  const FoldLine& fold = layout.folds[0];
  // Twice the axis, to stay in whole numbers; right is one past the line's last column. With left
  // 10 and right 13 the sum is 22, so column 10 pairs with 12 and 11 with itself.
  const int64_t axisTwice = fold.left + fold.right - 1;
  // The first column of one board pairs with the last column of the other, 89 further on.
  EXPECT_EQ(upper.left + lower.left + 90 - 1, axisTwice);
  const auto inBox = [](const PlacedBoard& b, int64_t x, int64_t y) {
    return x >= b.left && x < b.left + 90 && y >= b.top && y < b.top + 60;
  };
  // Counts black dots so that the symmetry can't be met by an empty sheet.
  int64_t blackOutside = 0;
  for (int64_t y = fold.top; y < upper.labelTop; ++y) {
    for (int64_t x = 0; x <= axisTwice; ++x) {
      // The two boards hold different images, so their dots are no twins; they were compared with
      // their sources above.
      if (inBox(upper, x, y) || inBox(lower, x, y)) continue;
      // Stops at the first unequal pair, as one shifted mark would otherwise report a great many.
      ASSERT_EQ(Black(*sheet, x, y), Black(*sheet, axisTwice - x, y)) << x << "," << y;
      blackOutside += Black(*sheet, x, y) ? 1 : 0;
    }
  }
  EXPECT_GT(blackOutside, 0);
  // The fold line is dashed: a dash at its top, a space after it.
  const int64_t middle = (fold.left + fold.right) / 2;
  EXPECT_TRUE(Black(*sheet, middle, fold.top));
  // The first dash takes up geometry.dash rows, so the row this far down is the first one of the
  // space.
  EXPECT_FALSE(Black(*sheet, middle, fold.top + layout.geometry.dash));
  // "Falz" above and below it.
  for (const int64_t textTop : fold.textTop) {
    MonoRaster word(layout.width, layout.height);
    DrawText(word, fold.textLeft, textTop, layout.geometry.fontScale, "Falz");
    const auto rows = static_cast<uint32_t>(kGlyphHeight * layout.geometry.fontScale);
    // The whole width is compared, so the fold line and the marks must keep out of the rows of the
    // word.
    EXPECT_EQ(RowsOf(Cut(*sheet, 0, textTop, layout.width, rows)),
              RowsOf(Cut(word, 0, textTop, layout.width, rows)));
  }
}

}  // namespace
}  // namespace pcb
