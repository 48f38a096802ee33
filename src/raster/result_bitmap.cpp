#include "raster/result_bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pcb {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::size_t kPaletteBytes = 8;
static_assert(kFileHeaderBytes + kInfoHeaderBytes + kPaletteBytes == kResultHeaderBytes);

template <std::size_t N>
void PutLE16(std::array<uint8_t, N>& block, std::size_t at, uint16_t v) {
  block[at] = static_cast<uint8_t>(v);
  block[at + 1] = static_cast<uint8_t>(v >> 8);
}

template <std::size_t N>
void PutLE32(std::array<uint8_t, N>& block, std::size_t at, uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) block[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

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

uint32_t PixelsPerMetre(uint32_t dotsPerInch) {
  // Through 64 bits so that a resolution whose product leaves the 32-bit range keeps its low
  // 32 bits instead of an undefined conversion.
  const double perMetre = static_cast<double>(dotsPerInch) * 39.37007874015748;
  return static_cast<uint32_t>(static_cast<uint64_t>(perMetre));
}

bool EncodeResultBitmap(const MonoRaster& raster, uint32_t dotsPerInch, ByteSink& sink) {
  const uint32_t stride = raster.stride();
  const uint32_t height = raster.height();
  const uint32_t fileStride = ResultFileStride(stride);
  // Both size fields are 32 bits wide in the file.
  const auto imageSize = static_cast<uint32_t>(std::size_t{fileStride} * height);
  const uint32_t perMetre = PixelsPerMetre(dotsPerInch);

  std::array<uint8_t, kFileHeaderBytes> fileHeader{};
  PutLE16(fileHeader, 0, 19778);
  PutLE32(fileHeader, 2, static_cast<uint32_t>(kResultHeaderBytes) + imageSize);
  PutLE32(fileHeader, 10, static_cast<uint32_t>(kResultHeaderBytes));

  std::array<uint8_t, kInfoHeaderBytes> infoHeader{};
  PutLE32(infoHeader, 0, static_cast<uint32_t>(kInfoHeaderBytes));
  PutLE32(infoHeader, 4, fileStride * 8u);
  PutLE32(infoHeader, 8, height);
  PutLE16(infoHeader, 12, 1);
  PutLE16(infoHeader, 14, 1);
  PutLE32(infoHeader, 20, imageSize);
  PutLE32(infoHeader, 24, perMetre);
  PutLE32(infoHeader, 28, perMetre);
  PutLE32(infoHeader, 32, 2);

  constexpr std::array<uint8_t, kPaletteBytes> palette{0x00, 0x00, 0x00, 0x00,
                                                       0xFF, 0xFF, 0xFF, 0x00};

  // Header writes go unchecked: only a short row write ends the encoding.
  sink.write(fileHeader);
  sink.write(infoHeader);
  sink.write(palette);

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

std::vector<uint8_t> EncodeResultBitmapToMemory(const MonoRaster& raster, uint32_t dotsPerInch) {
  std::vector<uint8_t> block(ResultBitmapSize(raster.stride(), raster.height()));
  MemorySink sink(block);
  EncodeResultBitmap(raster, dotsPerInch, sink);
  return block;
}

}  // namespace pcb
