/*
 * Works out from a BMP's header fields where its headers or uncompressed pixels should end, and
 * reports a shortfall when the file stops earlier.
 */
#include "picture_io/bmp_truncation.h"

#include <algorithm>
#include <cstdlib>

#include "picture_io/byte_order.h"

namespace pcb {
namespace {

constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kBitFields = 3;

}  // namespace

std::optional<BmpShortfall> BmpEndsEarly(std::span<const uint8_t> file) {
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  const uint64_t size = file.size();
  // The information header's own length says where the headers end.
  if (size < kBmpInfoSizeAt + 4) return BmpShortfall{size, kBmpHeaderBytes};
  const uint64_t headers = kBmpFileHeaderBytes + uint64_t{ReadLE32(file, kBmpInfoSizeAt)};
  // The 54-byte floor keeps the fixed-offset reads below inside the file even when the stated
  // header length is smaller.
  if (size < std::max<uint64_t>(headers, kBmpHeaderBytes)) {
    return BmpShortfall{size, std::max<uint64_t>(headers, kBmpHeaderBytes)};
  }
  const uint32_t compression = ReadLE32(file, kBmpCompressionAt);
  if (compression != kUncompressed && compression != kBitFields) return std::nullopt;
  const uint64_t width = ReadLE32(file, kBmpWidthAt);
  const auto height = static_cast<int32_t>(ReadLE32(file, kBmpHeightAt));
  const uint64_t bits = ReadLE16(file, kBmpBitsPerPixelAt);
  // These bounds also keep the 64-bit end from wrapping: stride stays under 2^33, rows at most
  // 2^31.
  if (width == 0 || width > 0x7FFFFFFF || height == 0 || bits == 0 || bits > 32) {
    return std::nullopt;
  }
  // Rows pad to four bytes: 10 pixels at 24 bits take 32 bytes, not 30.
  const uint64_t stride = (width * bits + 31) / 32 * 4;
  // Widened first, so that negating the lowest 32-bit height cannot overflow.
  const uint64_t rows = static_cast<uint64_t>(std::llabs(int64_t{height}));
  const uint64_t end = uint64_t{ReadLE32(file, kBmpPixelOffsetAt)} + stride * rows;
  if (size >= end) return std::nullopt;
  return BmpShortfall{size, end};
}

}  // namespace pcb
