#include "filters/mirror_turn.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/parallel.h"
#include "picture_io/result_bitmap.h"
#include "raster/bit_words.h"

namespace pcb {
namespace {

// Reverses the order of all 64 bits of a word held in memory order: the first byte's top bit
// becomes the last byte's bottom bit, which is a mirror of the 8 bytes as dots.
inline uint64_t ReverseWordInMemory(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  w = (w & 0xF0F0F0F0F0F0F0F0u) >> 4 | (w & 0x0F0F0F0F0F0F0F0Fu) << 4;
  w = (w & 0xCCCCCCCCCCCCCCCCu) >> 2 | (w & 0x3333333333333333u) << 2;
  w = (w & 0xAAAAAAAAAAAAAAAAu) >> 1 | (w & 0x5555555555555555u) << 1;
  return __builtin_bswap64(w);
}

inline void StoreWordInMemory(uint8_t* p, uint64_t w) { std::memcpy(p, &w, sizeof w); }

// Reverses the row's dots end for end, spare bits included: pairs of 8-byte blocks from both
// ends while they do not overlap, then pairs of bytes for the middle.
void ReverseRowBits(uint8_t* row, std::size_t stride) {
  std::size_t front = 0;
  std::size_t back = stride;
  while (back - front >= 16) {
    back -= 8;
    const uint64_t head = ReverseWordInMemory(row + front);
    const uint64_t tail = ReverseWordInMemory(row + back);
    StoreWordInMemory(row + front, tail);
    StoreWordInMemory(row + back, head);
    front += 8;
  }
  while (back - front >= 2) {
    --back;
    const uint8_t head = row[front];
    row[front] = ReverseBits(row[back]);
    row[back] = ReverseBits(head);
    ++front;
  }
  if (back - front == 1) row[front] = ReverseBits(row[front]);
}

// Moves the row's dots `spare` places to the left; the last byte takes zeros. Each word reads
// only bytes that are still ahead of it, so the shift can run front to back in place; stores
// never go past the row.
void ShiftRowLeft(uint8_t* row, std::size_t stride, unsigned spare) {
  const unsigned carry = 8u - spare;
  std::size_t i = 0;
  for (; i + 8 < stride; i += 8) {
    StoreWordBE(row + i, LoadWordBE(row + i) << spare | uint64_t{row[i + 8]} >> carry);
  }
  for (; i + 1 < stride; ++i) {
    row[i] = static_cast<uint8_t>(row[i] << spare | row[i + 1] >> carry);
  }
  row[i] = static_cast<uint8_t>(row[i] << spare);
}

}  // namespace

void MirrorRows(MonoRaster& raster) {
  const std::size_t stride = raster.stride();
  if (stride == 0) return;
  const auto spare = static_cast<unsigned>(8u * stride - raster.width());
  // Every row is mirrored on its own.
  ParallelFor(raster.height(), 64, [&](std::size_t first, std::size_t last) {
    for (auto y = static_cast<uint32_t>(first); y < last; ++y) {
      uint8_t* row = raster.row(y);
      ReverseRowBits(row, stride);
      if (spare != 0) ShiftRowLeft(row, stride, spare);
    }
  });
}

namespace {

// The words of the picture turned 90 degrees clockwise: `put(at, word, bytes)` takes the 8
// bytes of a new row from `at` on (only `bytes` of them when the row ends sooner), first dot in
// the top bit; the new bits beyond the new width are 0. New row r starts at `newRows` +
// r × `newStep`.
//
// Blocks of 64 old columns (64 new rows) by 64 old rows (64 new columns). New column j is old
// row oldHeight - 1 - j, so each block reads its old rows from the bottom up; rows above the
// picture read as white. A block column of 64 old columns fills 64 new rows of its own, so the
// block columns are independent and go to the threads; within a new row the bytes come in order.
template <class Put>
void ForEachTurnedWord(const MonoRaster& raster, uint8_t* newRows, std::ptrdiff_t newStep,
                       Put&& put) {
  const uint32_t oldWidth = raster.width();
  const uint32_t oldHeight = raster.height();
  const auto oldStride = static_cast<std::ptrdiff_t>(raster.stride());
  const uint32_t newStride = StrideForWidth(oldHeight);
  const uint32_t blockColumns = (oldWidth + 63) / 64;
  ParallelFor(blockColumns, 1, [&](std::size_t firstBlock, std::size_t lastBlock) {
    std::array<uint64_t, 64> block{};
    for (auto b = static_cast<uint32_t>(firstBlock); b < lastBlock; ++b) {
      const uint32_t column = 64 * b;
      const uint64_t valid = ValidBitsFrom(column, oldWidth);
      const uint32_t blockRows = oldWidth - column < 64 ? oldWidth - column : 64;
      for (uint32_t newByte = 0; newByte < newStride; newByte += 8) {
        // The old rows of the block, bottom up from row oldHeight − 1 − 8 × newByte; a load of
        // 8 bytes from inside a row stays inside the buffer thanks to its spare bytes, and the
        // bytes past the row's end are masked off.
        const uint32_t firstNewColumn = newByte * 8;
        const uint32_t loaded = std::min<uint32_t>(64, oldHeight - firstNewColumn);
        const uint8_t* bottom = raster.row(oldHeight - 1 - firstNewColumn) + column / 8;
        for (uint32_t t = 0; t < loaded; ++t) {
          block[t] = LoadWordBE(bottom - std::ptrdiff_t{t} * oldStride) & valid;
        }
        std::fill(block.begin() + loaded, block.end(), uint64_t{0});
        TransposeBlock64(block);
        const uint32_t bytes = std::min<uint32_t>(8, newStride - newByte);
        uint8_t* first = newRows + std::ptrdiff_t{column} * newStep + newByte;
        for (uint32_t i = 0; i < blockRows; ++i) {
          put(first + std::ptrdiff_t{i} * newStep, block[i], bytes);
        }
      }
    }
  });
}

}  // namespace

MonoRaster QuarterTurn(const MonoRaster& raster) {
  // Every byte of every new row is stored below.
  MonoRaster turned(raster.height(), raster.width(), MonoRaster::ToBeWritten{});
  auto put = [](uint8_t* at, uint64_t word, uint32_t bytes) {
    if (bytes == 8) {
      StoreWordBE(at, word);
      return;
    }
    // A whole word would run into the next new row, which may be written already.
    std::array<uint8_t, 8> part;
    StoreWordBE(part.data(), word);
    std::memcpy(at, part.data(), bytes);
  };
  ForEachTurnedWord(raster, turned.data(), turned.stride(), put);
  return turned;
}

ByteBlock EncodeQuarterTurnedResult(const MonoRaster& raster, uint32_t dotsPerInch) {
  const uint32_t newStride = StrideForWidth(raster.height());
  const uint32_t newHeight = raster.width();
  ByteBlock block(ResultBitmapSize(newStride, newHeight));
  const std::array<uint8_t, kResultHeaderBytes> header =
      ResultHeader(newStride, newHeight, dotsPerInch);
  std::copy(header.begin(), header.end(), block.begin());
  // A stored row is a whole number of words, so every word of a turned row is stored whole,
  // complemented (black is a 0 bit there): the 0 bits past the turned row become the white
  // bytes after it.
  // Stored rows go bottom up.
  ForEachTurnedWord(raster, StoredResultRow(block, newStride, newHeight, 0),
                    -static_cast<std::ptrdiff_t>(ResultFileStride(newStride)),
                    [](uint8_t* at, uint64_t word, uint32_t) { StoreWordBE(at, ~word); });
  return block;
}

}  // namespace pcb
