#pragma once
// A raster turned so that every bit column (spare ones included) is a line of native words,
// position 0 in the top bit, with a change mark per 64 × 64 block in each direction, so that
// work along columns reads words and only the blocks touched go back.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/mono_raster.h"

namespace pcb {

class TransposedRaster {
 public:
  explicit TransposedRaster(const MonoRaster& raster);

  uint32_t lines() const { return lines_; }
  // The words of column x: (height + 63) / 64 of them, then at least one more that a window
  // load may read.
  uint64_t* Line(uint32_t x) { return words_.data() + std::size_t{x} * wordsPerLine_; }
  // A line that is always white, for the neighbours outside the picture.
  uint64_t* White() { return Line(blockCols_ * 64); }
  // Word j of column x changed here, or dot (x, y) of the raster changed there.
  void MarkHere(uint32_t x, uint32_t j) {
    changedHere_[std::size_t{j} * blockCols_ + (x >> 6)] = 1;
  }
  void MarkRaster(uint32_t x, uint32_t y) {
    changedThere_[std::size_t{y >> 6} * blockCols_ + (x >> 6)] = 1;
  }

  // Adds the dots set in this copy to the raster (dots are only ever added).
  void WriteBack(MonoRaster& raster);
  // Takes over the blocks of the raster that were marked as changed there.
  void Refresh(const MonoRaster& raster);

 private:
  template <class Body>
  void ForEachBlockColumn(Body&& body);
  // The bytes of block column bx in a row: 8, or fewer in the last one.
  std::size_t BytesIn(uint32_t bx) const;
  void Load(const MonoRaster& raster, uint32_t bx, uint32_t by, bool skipWhite);
  void Store(MonoRaster& raster, uint32_t bx, uint32_t by);

  uint32_t lines_;
  uint32_t blockCols_;
  uint32_t wordsPerLine_;
  std::vector<uint64_t> words_;
  std::vector<uint8_t> changedHere_;   // set in this copy, not yet in the raster
  std::vector<uint8_t> changedThere_;  // set in the raster, not yet in this copy
};

}  // namespace pcb
