#pragma once
// Where the boards of a sheet go: row by row on the printable area, each in a cell with four
// registration marks outside its corners and a label under them; or, for a two-sided board,
// both layers as a pocket, the bottom one mirrored about a fold line between them. Everything
// is counted in dots of the sheet's one resolution, x to the right and y down.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pcb {

// What the layout needs to know of an entry: its converted size, how often it goes on the
// sheet, the two lines of its label and its name for messages.
struct SheetBoardShape {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t copies = 1;
  std::array<std::string, 2> label;
  std::string name;
};

struct SheetOptions {
  uint32_t dotsPerInch = 0;
  double gapMm = 6;
  bool pocket = false;  // exactly two shapes: top layer, then bottom layer
  bool marks = true;
};

// The sizes of everything drawn, in dots, from the resolution: the same at every place.
struct SheetGeometry {
  int64_t line = 1;       // width of every thin line; odd, so a line has a middle dot
  int64_t markArm = 0;    // from a mark's middle dot to the end of its cross
  int64_t markRadius = 0; // of its circle, to the middle of the line
  int64_t markGap = 0;    // between the board's box and the square of its marks
  int64_t margin = 0;     // from the box to the far side of its marks; 0 without marks
  int64_t labelGap = 0;
  uint32_t fontScale = 1;
  int64_t linePitch = 0;  // between the tops of the two label lines
  int64_t gap = 0;        // between cells
  int64_t dash = 0;       // of the fold line, and the space after each dash
  int64_t dashSpace = 0;
  int64_t foldTextGap = 0;
};
SheetGeometry GeometryFor(const SheetOptions& options);

struct PlacedBoard {
  std::size_t entry = 0;
  uint32_t copy = 0;  // from 0
  int64_t left = 0;   // the board's box: its top-left dot, and the board's size
  int64_t top = 0;
  bool mirrored = false;  // the pocket's bottom layer, mirrored left to right
  int64_t labelLeft = 0;
  int64_t labelTop = 0;
};

// The dashed line between the layers of a pocket, columns [left, right), rows [top, bottom),
// with "Falz" above and below it.
struct FoldLine {
  int64_t left = 0;
  int64_t right = 0;
  int64_t top = 0;
  int64_t bottom = 0;
  int64_t textLeft = 0;
  std::array<int64_t, 2> textTop{};
};

struct LeftOut {
  std::size_t entry = 0;
  uint32_t copy = 0;
};

struct SheetLayout {
  uint32_t width = 0;  // the sheet in dots, as it lies for the layout
  uint32_t height = 0;
  bool turned = false;  // laid out on the area turned by a quarter
  SheetGeometry geometry;
  std::vector<PlacedBoard> boards;
  std::vector<FoldLine> folds;
  std::vector<LeftOut> leftOut;
};

// The printable area in dots, upright.
struct SheetArea {
  uint32_t width = 0;
  uint32_t height = 0;
};

// Lays the shapes out on the area as it stands and turned by a quarter, and keeps the way that
// places more boards (the upright one when both place as many). Copies come in the order of
// their entries; what does not fit where it would come next is left out and listed. Pockets
// need two shapes of one size (checked by the caller).
SheetLayout LayOutSheet(std::span<const SheetBoardShape> shapes, const SheetOptions& options,
                        SheetArea area);

// The four centre dots of the marks of a board of `width` × `height` at its place.
std::array<std::array<int64_t, 2>, 4> MarkCentres(const SheetGeometry& g, const PlacedBoard& board,
                                                  uint32_t width, uint32_t height);

// The room a single board takes with its marks and label, in dots.
struct CellSize {
  int64_t width = 0;
  int64_t height = 0;
};
CellSize CellOf(const SheetGeometry& g, const SheetBoardShape& shape);

}  // namespace pcb
