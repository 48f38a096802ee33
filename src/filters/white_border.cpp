#include "filters/white_border.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "base/parallel.h"
#include "raster/bit_words.h"
#include "raster/mono_raster.h"

namespace pcb {
namespace {

// The ink columns of one row lie between first and last, both inclusive.
struct InkSpan {
  uint32_t first;
  uint32_t last;
};

// Ink in a 1-bit row is a 0 bit unless inverted, so every byte is complemented by `flip`
// before the scan. The bits past the width in the last byte are masked off: they are
// padding, never ink.
class PackedInkScan {
 public:
  PackedInkScan(uint16_t width, bool invert)
      : body_((uint32_t{width} + 7) / 8 - 1),
        flip_(invert ? 0x00 : 0xFF),
        flipWord_(invert ? 0 : ~uint64_t{0}),
        lastMask_(LastByteMaskForWidth(width)) {}

  std::optional<InkSpan> operator()(const uint8_t* row) const {
    // Only bytes 0 to body_ belong to the width; no load reaches past them.
    const uint8_t tail = static_cast<uint8_t>((row[body_] ^ flip_) & lastMask_);
    uint32_t k = 0;
    uint32_t first = 0;
    for (; k + 8 <= body_; k += 8) {
      const uint64_t w = LoadWordBE(row + k) ^ flipWord_;
      if (w != 0) {
        first = 8 * k + static_cast<uint32_t>(std::countl_zero(w));
        return InkSpan{first, LastInk(row, tail)};
      }
    }
    for (; k < body_; ++k) {
      const uint8_t b = static_cast<uint8_t>(row[k] ^ flip_);
      if (b != 0) {
        first = 8 * k + static_cast<uint32_t>(std::countl_zero(b));
        return InkSpan{first, LastInk(row, tail)};
      }
    }
    if (tail == 0) return std::nullopt;
    first = 8 * body_ + static_cast<uint32_t>(std::countl_zero(tail));
    return InkSpan{first, 8 * body_ + 7 - static_cast<uint32_t>(std::countr_zero(tail))};
  }

 private:
  // Called only for a row known to hold ink.
  uint32_t LastInk(const uint8_t* row, uint8_t tail) const {
    if (tail != 0) return 8 * body_ + 7 - static_cast<uint32_t>(std::countr_zero(tail));
    uint32_t k = body_;  // bytes 0 to k − 1 remain
    for (; k >= 8; k -= 8) {
      const uint64_t w = LoadWordBE(row + k - 8) ^ flipWord_;
      if (w != 0) return 8 * (k - 8) + 63 - static_cast<uint32_t>(std::countr_zero(w));
    }
    for (; k > 0; --k) {
      const uint8_t b = static_cast<uint8_t>(row[k - 1] ^ flip_);
      if (b != 0) return 8 * (k - 1) + 7 - static_cast<uint32_t>(std::countr_zero(b));
    }
    return 0;
  }

  uint32_t body_;  // index of the last byte that holds pixels of the width
  uint8_t flip_;
  uint64_t flipWord_;
  uint8_t lastMask_;
};

class TrueColourInkScan {
 public:
  TrueColourInkScan(uint16_t width, bool invert) : width_(width), invert_(invert) {}

  std::optional<InkSpan> operator()(const uint8_t* row) const {
    uint32_t first = 0;
    while (first < width_ && !IsInk(row, first)) ++first;
    if (first == width_) return std::nullopt;
    uint32_t last = width_ - 1;
    while (!IsInk(row, last)) --last;
    return InkSpan{first, last};
  }

 private:
  bool IsInk(const uint8_t* row, uint32_t x) const {
    const uint8_t* p = row + 3 * std::size_t{x};
    return ((p[0] | p[1] | p[2]) != 0) == invert_;
  }

  uint16_t width_;
  bool invert_;
};

struct InkBox {
  uint32_t minx, maxx, miny, maxy;
};

// The box of the rows [first, last).
template <class Scan>
std::optional<InkBox> FindInkBoxOfRows(const SourceBitmap& source, uint32_t first,
                                       uint32_t last, const Scan& scan) {
  std::optional<InkBox> box;
  for (uint32_t y = first; y < last; ++y) {
    const std::optional<InkSpan> span = scan(source.pixelRow(y));
    if (!span) continue;
    if (!box) {
      box = InkBox{span->first, span->last, y, y};
    } else {
      box->minx = std::min(box->minx, span->first);
      box->maxx = std::max(box->maxx, span->last);
      box->maxy = y;
    }
  }
  return box;
}

constexpr uint32_t kBandRows = 64;

// The least and greatest ink columns and rows do not depend on the order in which rows are
// read: bands of rows find their own boxes on the threads, which are then joined top down.
template <class Scan>
std::optional<InkBox> FindInkBox(const SourceBitmap& source, uint16_t height, const Scan& scan) {
  const uint32_t bands = (uint32_t{height} + kBandRows - 1) / kBandRows;
  std::vector<std::optional<InkBox>> found(bands);
  ParallelFor(bands, 1, [&](std::size_t firstBand, std::size_t lastBand) {
    for (std::size_t b = firstBand; b < lastBand; ++b) {
      const auto first = static_cast<uint32_t>(b * kBandRows);
      found[b] = FindInkBoxOfRows(source, first, std::min<uint32_t>(first + kBandRows, height),
                                  scan);
    }
  });
  std::optional<InkBox> box;
  for (const std::optional<InkBox>& band : found) {
    if (!band) continue;
    if (!box) {
      box = band;
    } else {
      box->minx = std::min(box->minx, band->minx);
      box->maxx = std::max(box->maxx, band->maxx);
      box->maxy = band->maxy;
    }
  }
  return box;
}

// Moves pixels minx to maxx of a 1-bit row to its start. Output byte k takes its high bits from
// byte L + k and its low bits from byte L + k + 1, which counts as 0 past byte R; reading ahead
// of the writes keeps the in-place move correct.
void ShiftPackedRow(uint8_t* row, uint32_t minx, uint32_t maxx) {
  const uint32_t left = minx / 8;
  const uint32_t right = maxx / 8;
  const uint32_t shift = minx % 8;
  const uint32_t count = right - left + 1;
  if (shift == 0) {
    if (left != 0) std::memmove(row, row + left, count);
    return;
  }
  const uint8_t* from = row + left;
  uint32_t k = 0;
  // A word step needs the byte after its eight, which must still be at or before byte R.
  for (; k + 8 < count; k += 8) {
    const uint64_t w = LoadWordBE(from + k) << shift | uint64_t{from[k + 8]} >> (8 - shift);
    StoreWordBE(row + k, w);
  }
  for (; k < count; ++k) {
    const uint32_t next = k + 1 < count ? from[k + 1] : 0u;
    row[k] = static_cast<uint8_t>(from[k] << shift | next >> (8 - shift));
  }
}

// The ink box of a source the trimming can take, or nothing (no ink, a header the readers would
// refuse, a depth other than 1 and 24, or a source that already starts at a later column).
std::optional<InkBox> TrimBox(const SourceBitmap& source, bool invert) {
  if (!IsReadableSource(source) || source.firstColumn() != 0) return std::nullopt;
  // Sides and row length are 16-bit quantities here; the guard keeps them in range.
  const uint16_t width = static_cast<uint16_t>(source.width());
  const uint16_t height = static_cast<uint16_t>(source.height());
  return source.bitsPerPixel() == 1
             ? FindInkBox(source, height, PackedInkScan(width, invert))
             : FindInkBox(source, height, TrueColourInkScan(width, invert));
}

// The header of the box: the rows below it are stored first and are skipped by the new offset.
void NarrowToBox(SourceBitmap& source, const InkBox& box) {
  const uint16_t height = static_cast<uint16_t>(source.height());
  const uint16_t rowBytes = source.sourceRowBytes();
  const uint32_t newHeight = box.maxy - box.miny + 1;
  source.setPixelOffset(source.pixelOffset() + uint32_t{rowBytes} * (height - 1u - box.maxy));
  source.setWidth(static_cast<int32_t>(box.maxx - box.minx + 1));
  source.setHeight(static_cast<int32_t>(newHeight));
  source.setImageSize(uint32_t{rowBytes} * newHeight);
}

}  // namespace

void TrimWhiteBorder(SourceBitmap& source, bool invert) {
  const std::optional<InkBox> box = TrimBox(source, invert);
  if (!box) return;
  const uint16_t depth = source.bitsPerPixel();
  // Every row moves within its own bytes.
  const uint32_t boxRows = box->maxy - box->miny + 1;
  ParallelFor(boxRows, kBandRows, [&](std::size_t first, std::size_t last) {
    for (auto y = static_cast<uint32_t>(box->miny + first); y < box->miny + last; ++y) {
      uint8_t* row = source.pixelRow(y);
      if (depth == 24) {
        if (box->minx != 0) {
          std::memmove(row, row + 3 * std::size_t{box->minx},
                       3 * std::size_t{box->maxx - box->minx + 1});
        }
      } else {
        ShiftPackedRow(row, box->minx, box->maxx);
      }
    }
  });
  NarrowToBox(source, *box);
}

void TrimWhiteBorderForResampling(SourceBitmap& source, bool invert) {
  const std::optional<InkBox> box = TrimBox(source, invert);
  if (!box) return;
  NarrowToBox(source, *box);
  source.setFirstColumn(box->minx);
}

}  // namespace pcb
