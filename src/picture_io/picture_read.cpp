#include "picture_io/picture_read.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "raster/mono_raster.h"

namespace pcb {
namespace {

constexpr uint32_t kHeaderBytes = 62;  // file and information header, two palette entries

// Luminance weights (ITU-R BT.601) in thousandths; they sum to 1000, so a grey pixel's
// luminance is its grey value exactly.
constexpr uint64_t kRedWeight = 299;
constexpr uint64_t kGreenWeight = 587;
constexpr uint64_t kBlueWeight = 114;

void Put32(ByteBlock& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::size_t DecodeBudgetBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::size_t{1} << 30;
  return static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(pageSize);
}

PictureStatus CheckPictureSize(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return PictureStatus::Damaged;
  if (width > kMaxRasterSide || height > kMaxRasterSide) return PictureStatus::TooLarge;
  return PictureStatus::Ok;
}

OneBitSourceBuilder::OneBitSourceBuilder(uint32_t width, uint32_t height, BlackRule rule)
    : width_(width), height_(height), rowBytes_((width + 31) / 32 * 4), rule_(rule) {
  const std::size_t pixelBytes = std::size_t{rowBytes_} * height;
  // Every pixel starts white, padding included, so rows a reader leaves out stay white.
  bytes_.assign(kHeaderBytes + pixelBytes, 0xFF);
  std::fill(bytes_.begin(), bytes_.begin() + kHeaderBytes, uint8_t{0});
  bytes_[0] = 'B';
  bytes_[1] = 'M';
  Put32(bytes_, 2, static_cast<uint32_t>(bytes_.size()));
  Put32(bytes_, 10, kHeaderBytes);
  Put32(bytes_, 14, 40);
  Put32(bytes_, 18, width);
  Put32(bytes_, 22, height);
  bytes_[26] = 1;
  bytes_[28] = 1;
  Put32(bytes_, 34, static_cast<uint32_t>(pixelBytes));
  Put32(bytes_, 58, 0x00FFFFFF);  // palette: black, then white
}

uint8_t* OneBitSourceBuilder::packedRow(uint32_t y) {
  return bytes_.data() + kHeaderBytes + std::size_t{height_ - 1 - y} * rowBytes_;
}

template <typename Sample>
void OneBitSourceBuilder::put(uint32_t y, const Sample* samples, unsigned channels,
                              uint32_t maxValue) {
  const uint64_t m = maxValue;
  const bool alpha = channels == 2 || channels == 4;
  const unsigned colours = alpha ? channels - 1 : channels;
  const bool threshold = rule_.threshold.has_value();
  const uint64_t n = threshold ? *rule_.threshold : 0;
  // Composited over white, a sample c at alpha a is (c·a + m·(m − a)) / m²; the threshold
  // test is kept in integers so that a grey of exactly N is never taken for black at N. At
  // full alpha it reduces to 255 · luminance(c) < N · 1000 · m.
  const uint64_t opaqueLimit = n * 1000 * m;
  const uint64_t limit = n * 1000 * m * m;
  auto luminance = [colours](auto value) -> uint64_t {
    return colours == 1 ? 1000 * value(0)
                        : kRedWeight * value(0) + kGreenWeight * value(1) + kBlueWeight * value(2);
  };
  auto isBlack = [&](const Sample* p) {
    const uint64_t a = alpha ? std::min<uint64_t>(p[colours], m) : m;
    if (!threshold) {
      if (a != m) return false;
      for (unsigned c = 0; c < colours; ++c) {
        if (p[c] != 0) return false;
      }
      return true;
    }
    if (a == m) {
      return 255 * luminance([p, m](unsigned c) { return std::min<uint64_t>(p[c], m); }) <
             opaqueLimit;
    }
    return 255 * luminance([p, m, a](unsigned c) {
             return std::min<uint64_t>(p[c], m) * a + m * (m - a);
           }) < limit;
  };
  // Eight pixels make one byte; a set bit is white.
  uint8_t* row = packedRow(y);
  if (!threshold && !alpha && (colours == 1 || colours == 3)) {
    // The common case, pure black of opaque samples, without the general test.
    for (uint32_t x0 = 0; x0 < width_; x0 += 8) {
      const uint32_t count = std::min<uint32_t>(8, width_ - x0);
      uint8_t byte = 0xFF;
      for (uint32_t i = 0; i < count; ++i, samples += colours) {
        const uint32_t any = colours == 1 ? samples[0] : (samples[0] | samples[1] | samples[2]);
        if (any == 0) byte &= static_cast<uint8_t>(~(0x80u >> i));
      }
      row[x0 / 8] = byte;
    }
    return;
  }
  for (uint32_t x0 = 0; x0 < width_; x0 += 8) {
    const uint32_t count = std::min<uint32_t>(8, width_ - x0);
    uint8_t byte = 0xFF;
    for (uint32_t i = 0; i < count; ++i, samples += channels) {
      if (isBlack(samples)) byte &= static_cast<uint8_t>(~(0x80u >> i));
    }
    row[x0 / 8] = byte;
  }
}

void OneBitSourceBuilder::putRow(uint32_t y, const uint8_t* samples, unsigned channels,
                                 uint32_t maxValue) {
  put(y, samples, channels, maxValue);
}

void OneBitSourceBuilder::putRow(uint32_t y, const uint16_t* samples, unsigned channels,
                                 uint32_t maxValue) {
  put(y, samples, channels, maxValue);
}

void OneBitSourceBuilder::putUniformRow(uint32_t y, const uint8_t* samples, unsigned channels,
                                        uint32_t maxValue) {
  // The one pixel decides through the same test as every row, in a builder one pixel wide.
  OneBitSourceBuilder one(1, 1, rule_);
  one.putRow(0, samples, channels, maxValue);
  const bool black = (one.packedRow(0)[0] & 0x80) == 0;
  uint8_t* row = packedRow(y);
  std::fill(row, row + rowBytes_, black ? uint8_t{0} : uint8_t{0xFF});
}

SourceBitmap OneBitSourceBuilder::finish() && { return SourceBitmap(std::move(bytes_)); }

std::optional<OneBitSourceBuilder> MakeBuilder(uint32_t width, uint32_t height, BlackRule rule,
                                               PictureStatus& status) {
  status = CheckPictureSize(width, height);
  if (status != PictureStatus::Ok) return std::nullopt;
  try {
    return OneBitSourceBuilder(width, height, rule);
  } catch (const std::bad_alloc&) {
    status = PictureStatus::NoMemory;
    return std::nullopt;
  }
}

}  // namespace pcb
