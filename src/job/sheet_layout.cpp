#include "job/sheet_layout.h"

#include <algorithm>
#include <cmath>

#include "drawing/bitmap_font.h"
#include "form/job_settings.h"

namespace pcb {
namespace {

// Millimetres of the sheet's furniture. The marks stay clear of the copper by the gap; the
// label's font pixel is small enough for a file name and the factors under a small board.
constexpr double kLineMm = 0.1;
constexpr double kMarkArmMm = 2.5;
constexpr double kMarkRadiusMm = 1.5;
constexpr double kMarkGapMm = 3;
constexpr double kLabelGapMm = 1;
constexpr double kFontPixelMm = 0.2;
constexpr int64_t kLinePitchPixels = kGlyphHeight + 2;
constexpr double kDashMm = 3;
constexpr double kDashSpaceMm = 2;
constexpr double kFoldTextGapMm = 1;

int64_t LabelWidth(const SheetGeometry& g, const SheetBoardShape& shape) {
  int64_t width = 0;
  for (const std::string& line : shape.label) {
    width = std::max(width, TextWidth(line, g.fontScale));
  }
  return width;
}

int64_t LabelHeight(const SheetGeometry& g) {
  return g.linePitch + kGlyphHeight * int64_t{g.fontScale};
}

int64_t TextHeight(const SheetGeometry& g) { return kGlyphHeight * int64_t{g.fontScale}; }

// One thing to place: a board's cell, or a whole pocket.
struct Item {
  std::size_t entry = 0;
  uint32_t copy = 0;
  int64_t width = 0;
  int64_t height = 0;
};

// The pocket's parts relative to its top-left corner: the fold sits in a gap of odd width in
// the middle, so that the dot in its middle is the axis and both halves are whole dots.
struct PocketShape {
  int64_t half = 0;     // width of each side
  int64_t foldGap = 0;  // odd, at least a line
  int64_t width = 0;
  int64_t height = 0;
  int64_t cellTop = 0;
};

PocketShape PocketOf(const SheetGeometry& g, std::span<const SheetBoardShape> shapes) {
  PocketShape p;
  p.half = std::max(CellOf(g, shapes[0]).width, CellOf(g, shapes[1]).width);
  p.foldGap = std::max(g.gap, g.line);
  if ((p.foldGap - g.line) % 2 != 0) ++p.foldGap;
  p.width = 2 * p.half + p.foldGap;
  p.cellTop = TextHeight(g) + g.foldTextGap;
  p.height = 2 * p.cellTop + CellOf(g, shapes[0]).height;
  return p;
}

void PlacePocket(SheetLayout& layout, std::span<const SheetBoardShape> shapes, uint32_t copy,
                 int64_t left, int64_t top) {
  const SheetGeometry& g = layout.geometry;
  const PocketShape p = PocketOf(g, shapes);
  const int64_t gapLeft = left + p.half;
  const int64_t gapRight = gapLeft + p.foldGap;
  const int64_t boxTop = top + p.cellTop + g.margin;
  const int64_t labelTop = boxTop + shapes[0].height + g.margin + g.labelGap;
  // The top layer against the fold from the left; the bottom one its mirror image: a column c
  // goes to gapLeft + gapRight − 1 − c.
  PlacedBoard upper{0, copy, gapLeft - g.margin - shapes[0].width, boxTop, false,
                    gapLeft - LabelWidth(g, shapes[0]), labelTop};
  PlacedBoard lower{1, copy, gapRight + g.margin, boxTop, true, gapRight, labelTop};
  layout.boards.push_back(upper);
  layout.boards.push_back(lower);
  FoldLine fold;
  fold.left = gapLeft + (p.foldGap - g.line) / 2;
  fold.right = fold.left + g.line;
  fold.top = top + p.cellTop;
  fold.bottom = top + p.height - p.cellTop;
  const int64_t middle = fold.left + g.line / 2;
  fold.textLeft = middle - TextWidth("Falz", g.fontScale) / 2;
  fold.textTop = {top, fold.bottom + g.foldTextGap};
  layout.folds.push_back(fold);
}

// Row by row: an item that does not fit beside the last starts a new row; one that does not
// fit below is left out, and the next may still fit where it would have gone.
SheetLayout Flow(std::span<const SheetBoardShape> shapes, const SheetOptions& options,
                 uint32_t width, uint32_t height, bool turned) {
  SheetLayout layout;
  layout.width = width;
  layout.height = height;
  layout.turned = turned;
  layout.geometry = GeometryFor(options);
  const SheetGeometry& g = layout.geometry;
  std::vector<Item> items;
  if (options.pocket) {
    const PocketShape p = PocketOf(g, shapes);
    for (uint32_t copy = 0; copy < shapes[0].copies; ++copy) {
      items.push_back({0, copy, p.width, p.height});
    }
  } else {
    for (std::size_t entry = 0; entry < shapes.size(); ++entry) {
      const CellSize cell = CellOf(g, shapes[entry]);
      for (uint32_t copy = 0; copy < shapes[entry].copies; ++copy) {
        items.push_back({entry, copy, cell.width, cell.height});
      }
    }
  }
  int64_t x = 0;
  int64_t y = 0;
  int64_t rowHeight = 0;
  for (const Item& item : items) {
    if (x > 0 && x + item.width > int64_t{width}) {
      x = 0;
      y += rowHeight + g.gap;
      rowHeight = 0;
    }
    if (item.width > int64_t{width} || y + item.height > int64_t{height}) {
      layout.leftOut.push_back({item.entry, item.copy});
      if (options.pocket) layout.leftOut.push_back({1, item.copy});
      continue;
    }
    if (options.pocket) {
      PlacePocket(layout, shapes, item.copy, x, y);
    } else {
      const SheetBoardShape& shape = shapes[item.entry];
      layout.boards.push_back({item.entry, item.copy, x + g.margin, y + g.margin, false, x,
                               y + 2 * g.margin + shape.height + g.labelGap});
    }
    x += item.width + g.gap;
    rowHeight = std::max(rowHeight, item.height);
  }
  return layout;
}

}  // namespace

SheetGeometry GeometryFor(const SheetOptions& options) {
  const double dotsPerMm = options.dotsPerInch / kMillimetresPerInch;
  const auto dots = [&](double mm) { return static_cast<int64_t>(std::lround(mm * dotsPerMm)); };
  SheetGeometry g;
  g.line = std::max<int64_t>(1, dots(kLineMm)) | 1;
  g.markArm = std::max<int64_t>(dots(kMarkArmMm), 2 * g.line);
  g.markRadius = std::min(dots(kMarkRadiusMm), g.markArm - g.line);
  g.markGap = dots(kMarkGapMm);
  g.margin = options.marks ? g.markGap + 2 * g.markArm + 1 : 0;
  g.labelGap = dots(kLabelGapMm);
  g.fontScale = static_cast<uint32_t>(std::max<int64_t>(1, dots(kFontPixelMm)));
  g.linePitch = kLinePitchPixels * int64_t{g.fontScale};
  g.gap = std::max<int64_t>(0, dots(options.gapMm));
  g.dash = std::max<int64_t>(1, dots(kDashMm));
  g.dashSpace = std::max<int64_t>(1, dots(kDashSpaceMm));
  g.foldTextGap = dots(kFoldTextGapMm);
  return g;
}

CellSize CellOf(const SheetGeometry& g, const SheetBoardShape& shape) {
  return {std::max(2 * g.margin + int64_t{shape.width}, LabelWidth(g, shape)),
          2 * g.margin + int64_t{shape.height} + g.labelGap + LabelHeight(g)};
}

std::array<std::array<int64_t, 2>, 4> MarkCentres(const SheetGeometry& g, const PlacedBoard& board,
                                                  uint32_t width, uint32_t height) {
  // Each mark's square of 2 × arm + 1 dots ends markGap before the box, on both axes.
  const int64_t reach = g.markGap + g.markArm;
  const int64_t left = board.left - 1 - reach;
  const int64_t right = board.left + width + reach;
  const int64_t top = board.top - 1 - reach;
  const int64_t bottom = board.top + height + reach;
  return {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
}

SheetLayout LayOutSheet(std::span<const SheetBoardShape> shapes, const SheetOptions& options,
                        SheetArea area) {
  SheetLayout upright = Flow(shapes, options, area.width, area.height, false);
  if (area.width == area.height) return upright;
  SheetLayout turned = Flow(shapes, options, area.height, area.width, true);
  return turned.boards.size() > upright.boards.size() ? turned : upright;
}

}  // namespace pcb
