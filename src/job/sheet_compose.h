#pragma once
// The sheet drawn: one 1-bit raster of the printable area, the boards laid onto it one entry
// at a time, with their marks, labels and fold lines.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include "job/sheet_layout.h"
#include "raster/mono_raster.h"

namespace pcb {

// The marks, labels and fold lines of the layout; `marks` false leaves the marks out.
void DrawSheetFurniture(MonoRaster& sheet, const SheetLayout& layout,
                        std::span<const SheetBoardShape> shapes, bool marks);

// One registration mark: a cross and a circle of thin lines around the middle of dot
// (centreX, centreY).
void DrawRegistrationMark(MonoRaster& sheet, const SheetGeometry& g, int64_t centreX,
                          int64_t centreY);

// Lays the board of `entry` onto every place the layout has for it; a mirrored place gets it
// mirrored, which is done on `board` itself.
void PlaceBoard(MonoRaster& sheet, const SheetLayout& layout, std::size_t entry,
                MonoRaster& board);

// Gives the board of an entry, converted; nothing stops the sheet (after a message).
using BoardSource = std::function<std::optional<MonoRaster>(std::size_t entry)>;

// The whole sheet: white, the furniture, then each placed entry asked for once and dropped
// before the next, so that no more than one board is held beside the sheet. Entries whose
// board comes out at another size than the layout was made for stop it too. Nothing when an
// entry stops it. Throws std::bad_alloc.
std::optional<MonoRaster> ComposeSheet(const SheetLayout& layout,
                                       std::span<const SheetBoardShape> shapes, bool marks,
                                       const BoardSource& boardOf);

}  // namespace pcb
