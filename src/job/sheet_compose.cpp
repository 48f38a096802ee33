/*
 * Builds the sheet in one raster: marks, labels and fold lines are drawn first, then the source is
 * asked for each entry that has a place, and its board is combined into those places with OR. A
 * PlacedBoard names its entry by index, so shapes, layout and source must number the entries
 * alike.
 */
#include "job/sheet_compose.h"

#include <algorithm>

#include "drawing/bitmap_font.h"
#include "drawing/drawing.h"
#include "filters/mirror_turn.h"
#include "raster/raster_blit.h"

namespace pcb {
namespace {

void DrawFold(MonoRaster& sheet, const SheetGeometry& g, const FoldLine& fold) {
  // The last dash is cut at fold.bottom, which keeps it out of the text below. With dashes of 71,
  // spaces of 47 and a fold from 0 to 300, the dashes cover 0 to 71, 118 to 189 and 236 to 300,
  // ends excluded.
  for (int64_t y = fold.top; y < fold.bottom; y += g.dash + g.dashSpace) {
    FillRect(sheet, {fold.left, y, fold.right, std::min(y + g.dash, fold.bottom)});
  }
  for (const int64_t top : fold.textTop) DrawText(sheet, fold.textLeft, top, g.fontScale, "Falz");
}

}  // namespace

void DrawRegistrationMark(MonoRaster& sheet, const SheetGeometry& g, int64_t centreX,
                          int64_t centreY) {
  // The line width is odd, so it lies evenly about the centre dot: a width of 3 gives half 1 and
  // rows centreY - 1 to centreY + 1. The far edges add 1 because they are exclusive.
  const int64_t half = g.line / 2;
  FillRect(sheet, {centreX - g.markArm, centreY - half, centreX + g.markArm + 1,
                   centreY + half + 1});
  FillRect(sheet, {centreX - half, centreY - g.markArm, centreX + half + 1,
                   centreY + g.markArm + 1});
  // The added 0.5 moves the centre from the dot's corner to its middle, in line with the cross.
  FillRing(sheet, static_cast<double>(centreX) + 0.5, static_cast<double>(centreY) + 0.5,
           static_cast<double>(g.markRadius), static_cast<double>(g.line));
}

void DrawSheetFurniture(MonoRaster& sheet, const SheetLayout& layout,
                        std::span<const SheetBoardShape> shapes, bool marks) {
  const SheetGeometry& g = layout.geometry;
  for (const PlacedBoard& board : layout.boards) {
    const SheetBoardShape& shape = shapes[board.entry];
    if (marks) {
      for (const auto& [x, y] : MarkCentres(g, board, shape.width, shape.height)) {
        DrawRegistrationMark(sheet, g, x, y);
      }
    }
    for (std::size_t line = 0; line < shape.label.size(); ++line) {
      DrawText(sheet, board.labelLeft, board.labelTop + static_cast<int64_t>(line) * g.linePitch,
               g.fontScale, shape.label[line]);
    }
  }
  for (const FoldLine& fold : layout.folds) DrawFold(sheet, g, fold);
}

void PlaceBoard(MonoRaster& sheet, const SheetLayout& layout, std::size_t entry,
                MonoRaster& board) {
  // Upright places are served first, because MirrorRows changes the board itself; it then runs
  // once for all mirrored places.
  bool mirroredPlaces = false;
  for (const PlacedBoard& place : layout.boards) {
    if (place.entry != entry) continue;
    if (place.mirrored) {
      mirroredPlaces = true;
    } else {
      OrRasterAt(sheet, board, place.left, place.top);
    }
  }
  if (!mirroredPlaces) return;
  MirrorRows(board);
  for (const PlacedBoard& place : layout.boards) {
    if (place.entry == entry && place.mirrored) OrRasterAt(sheet, board, place.left, place.top);
  }
}

std::optional<MonoRaster> ComposeSheet(const SheetLayout& layout,
                                       std::span<const SheetBoardShape> shapes, bool marks,
                                       const BoardSource& boardOf) {
  MonoRaster sheet(layout.width, layout.height);
  DrawSheetFurniture(sheet, layout, shapes, marks);
  for (std::size_t entry = 0; entry < shapes.size(); ++entry) {
    const bool placed = std::any_of(layout.boards.begin(), layout.boards.end(),
                                    [&](const PlacedBoard& p) { return p.entry == entry; });
    if (!placed) continue;
    std::optional<MonoRaster> board = boardOf(entry);
    if (!board || board->width() != shapes[entry].width ||
        board->height() != shapes[entry].height) {
      return std::nullopt;
    }
    PlaceBoard(sheet, layout, entry, *board);
  }
  return sheet;
}

}  // namespace pcb
