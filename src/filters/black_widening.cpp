#include "filters/black_widening.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "filters/black_widening_ahead.h"
#include "filters/black_widening_rules.h"
#include "raster/transposed_raster.h"

namespace pcb {
namespace {

using namespace widening;

// Runs the passes of one routine call. Passes alternate their preference, and a pass depends
// only on the raster and its preference: once two passes in a row (one of each kind) change
// nothing, every later pass changes nothing either, so stopping there gives the same result.
// Returns whether any pass changed the raster.
template <class Pass>
bool RunPasses(uint32_t minWidth, WideningSide side, Pass&& pass) {
  switch (side) {
    case WideningSide::AfterOnce:
      return pass(false);
    case WideningSide::BeforeOnce:
      return pass(true);
    case WideningSide::Alternating: {
      bool preferBefore = true;
      bool changed = false;
      uint32_t quiet = 0;
      for (uint32_t i = 0; i < minWidth; ++i) {
        const bool passChanged = pass(preferBefore);
        changed |= passChanged;
        quiet = passChanged ? 0 : quiet + 1;
        if (quiet == 2) break;
        preferBefore = !preferBefore;
      }
      return changed;
    }
  }
  return false;
}

}  // namespace

bool WidenBlackHorizontal(MonoRaster& raster, const BlackWidening& widening) {
  const uint32_t minWidth = widening.minWidth;
  const WideningSide side = widening.side;
  if (minWidth < 2) return false;
  if (raster.width() == 0 || raster.height() == 0) return false;
  const Widening w{minWidth, widening.minGap, widening.exact};
  RunLists lists = RowLists(raster, false);
  std::vector<uint8_t> whiteRow(raster.stride() + MonoRaster::kSpareBytes, 0);
  if (PassesAheadPay(raster, side)) {
    if (w.minGap >= raster.width()) return false;  // no pass can change anything
    return WidenRowsAhead(raster, w, lists, whiteRow.data());
  }
  return RunPasses(minWidth, side, [&](bool preferBefore) {
    return HorizontalPass<false>(raster, w, preferBefore, lists, whiteRow.data(), NoNotice{});
  });
}

bool WidenBlackVertical(MonoRaster& raster, const BlackWidening& widening) {
  const uint32_t minWidth = widening.minWidth;
  const WideningSide side = widening.side;
  if (minWidth < 2) return false;
  // With one row there is no examined position.
  if (raster.width() == 0 || raster.height() < 2) return false;
  const Widening w{minWidth, widening.minGap, widening.exact};
  TransposedRaster columns(raster);
  RunLists lists = ColumnLists(columns, raster.height(), false);
  const bool changed = RunPasses(minWidth, side, [&](bool preferBefore) {
    return VerticalPass<false>(columns, raster.width(), raster.height(), w, preferBefore, lists,
                               NoNotice{});
  });
  columns.WriteBack(raster);
  return changed;
}

void WidenBlackHV(MonoRaster& raster, uint32_t minWidth, uint32_t minGap,
                  WideningDirections directions) {
  // Every routine call of the cycles would return at once.
  if (minWidth < 2 || (!directions.horizontal && !directions.vertical)) return;
  if (raster.width() == 0 || raster.height() == 0) return;
  const Widening w{minWidth, minGap, false};
  const bool vertical = directions.vertical && raster.height() >= 2;
  const bool horizontal = directions.horizontal;
  if (!vertical && !horizontal) return;

  RunLists rowLists = RowLists(raster, vertical);
  std::vector<uint8_t> whiteRow(raster.stride() + MonoRaster::kSpareBytes, 0);
  std::optional<TransposedRaster> columns;  // only when the vertical routine runs
  std::optional<RunLists> columnLists;
  if (vertical) {
    columns.emplace(raster);
    columnLists.emplace(ColumnLists(*columns, raster.height(), horizontal));
  }

  // A pixel added by one direction marks its run for the other.
  auto verticalPass = [&](bool preferBefore) {
    const bool changed =
        VerticalPass<true>(*columns, raster.width(), raster.height(), w, preferBefore, *columnLists,
                           [&](uint32_t x, uint32_t y) { rowLists.Touch(y, x); });
    if (changed && horizontal) columns->WriteBack(raster);
    return changed;
  };
  auto horizontalPass = [&](bool preferBefore) {
    if (!vertical) {
      return HorizontalPass<false>(raster, w, preferBefore, rowLists, whiteRow.data(), NoNotice{});
    }
    const bool changed = HorizontalPass<true>(raster, w, preferBefore, rowLists, whiteRow.data(),
                                              [&](uint32_t y, uint32_t x) {
                                                columns->MarkRaster(x, y);
                                                columnLists->Touch(x, y);
                                              });
    if (changed) columns->Refresh(raster);
    return changed;
  };

  // The calls repeat with a period of four (vertical and horizontal, preferring before, then
  // after). Four calls in a row that change nothing show the raster unchanged by each of the
  // four, so every later call changes nothing: stopping there gives the result of all cycles.
  // A call that is switched off changes nothing by definition.
  uint32_t quiet = 0;
  for (uint64_t cycle = 1; cycle <= minWidth; ++cycle) {
    const bool preferBefore = (cycle & 1) != 0;
    quiet = vertical && verticalPass(preferBefore) ? 0 : quiet + 1;
    if (quiet == 4) break;
    quiet = horizontal && horizontalPass(preferBefore) ? 0 : quiet + 1;
    if (quiet == 4) break;
  }
  if (vertical) columns->WriteBack(raster);
}

}  // namespace pcb
