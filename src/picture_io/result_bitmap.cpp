#include "picture_io/result_bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/parallel.h"
#include "picture_io/byte_order.h"

namespace pcb {
namespace {

static_assert(kBmpHeaderBytes + kBmpTwoColourPaletteBytes == kResultHeaderBytes);

// Raster black 1 becomes palette index 0 (black); 8 bytes at a time, the rest one by one.
void ComplementInto(const uint8_t* from, uint8_t* to, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t w;
    std::memcpy(&w, from + i, sizeof w);
    w = ~w;
    std::memcpy(to + i, &w, sizeof w);
  }
  for (; i < count; ++i) to[i] = static_cast<uint8_t>(~from[i]);
}

}  // namespace

std::array<uint8_t, kResultHeaderBytes> ResultHeader(uint32_t stride, uint32_t height,
                                                     uint32_t dotsPerInch) {
  const uint32_t fileStride = ResultFileStride(stride);
  // Both size fields are 32 bits wide in the file.
  const auto imageSize = static_cast<uint32_t>(std::size_t{fileStride} * height);
  const uint32_t perMetre = PixelsPerMetre(dotsPerInch);

  std::array<uint8_t, kResultHeaderBytes> header{};
  WriteLE16(header, 0, 19778);
  WriteLE32(header, kBmpFileSizeAt, static_cast<uint32_t>(kResultHeaderBytes) + imageSize);
  WriteLE32(header, kBmpPixelOffsetAt, static_cast<uint32_t>(kResultHeaderBytes));
  WriteLE32(header, kBmpInfoSizeAt, static_cast<uint32_t>(kBmpInfoHeaderBytes));
  WriteLE32(header, kBmpWidthAt, fileStride * 8u);
  WriteLE32(header, kBmpHeightAt, height);
  WriteLE16(header, kBmpPlanesAt, 1);
  WriteLE16(header, kBmpBitsPerPixelAt, 1);
  WriteLE32(header, kBmpImageSizeAt, imageSize);
  WriteLE32(header, kBmpXResolutionAt, perMetre);
  WriteLE32(header, kBmpYResolutionAt, perMetre);
  WriteLE32(header, kBmpColoursUsedAt, 2);
  // The palette: black, then white.
  for (std::size_t i = kBmpHeaderBytes + 4; i < kBmpHeaderBytes + 7; ++i) header[i] = 0xFF;
  return header;
}

bool EncodeResultBitmap(const MonoRaster& raster, uint32_t dotsPerInch, ByteSink& sink) {
  const uint32_t stride = raster.stride();
  const uint32_t height = raster.height();
  const uint32_t fileStride = ResultFileStride(stride);
  const std::array<uint8_t, kResultHeaderBytes> header =
      ResultHeader(stride, height, dotsPerInch);
  // Header writes go unchecked: only a short row write ends the encoding.
  const std::span<const uint8_t> all(header);
  sink.write(all.first(kBmpFileHeaderBytes));
  sink.write(all.subspan(kBmpFileHeaderBytes, kBmpInfoHeaderBytes));
  sink.write(all.subspan(kBmpHeaderBytes));

  if (height == 0) return true;
  // The pad bytes stay white from here on; each row overwrites only its first stride bytes.
  std::vector<uint8_t> stored(fileStride, uint8_t{0xFF});
  for (uint32_t y = height; y-- > 0;) {
    ComplementInto(raster.row(y), stored.data(), stride);
    if (sink.write(stored) != fileStride) return false;
  }
  return true;
}

std::size_t MemorySink::write(std::span<const uint8_t> bytes) {
  const std::size_t taken = std::min(bytes.size(), block_.size() - cursor_);
  if (taken != 0) std::memcpy(block_.data() + cursor_, bytes.data(), taken);
  cursor_ += taken;
  return taken;
}

ByteBlock EncodeResultBitmapToMemory(const MonoRaster& raster, uint32_t dotsPerInch) {
  ByteBlock block(ResultBitmapSize(raster.stride(), raster.height()));
  const std::array<uint8_t, kResultHeaderBytes> header =
      ResultHeader(raster.stride(), raster.height(), dotsPerInch);
  std::copy(header.begin(), header.end(), block.begin());
  // The same bytes as through a sink, but every stored row has its place in the block and is
  // made on its own, so bands of rows go to the threads.
  const uint32_t stride = raster.stride();
  const uint32_t height = raster.height();
  const uint32_t fileStride = ResultFileStride(stride);
  ParallelFor(height, 64, [&](std::size_t first, std::size_t last) {
    for (auto y = static_cast<uint32_t>(first); y < last; ++y) {
      uint8_t* stored = StoredResultRow(block, stride, height, y);
      ComplementInto(raster.row(y), stored, stride);
      std::fill(stored + stride, stored + fileStride, uint8_t{0xFF});
    }
  });
  return block;
}

}  // namespace pcb
