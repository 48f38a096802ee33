#include "picture_io/bmp_forms.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <vector>

#include "base/parallel.h"
#include "picture_io/byte_order.h"

namespace pcb {
namespace {

// Compression codes of the information header.
constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

constexpr uint32_t kCoreHeader = 12;  // the oldest form: 16-bit sides, 3-byte palette entries
constexpr auto kFileHeader = static_cast<uint32_t>(kBmpFileHeaderBytes);

struct Rgb {
  uint8_t r = 255;
  uint8_t g = 255;
  uint8_t b = 255;
};

// One colour channel of a 16- or 32-bit pixel, widened to 16 bits so that no value but 0
// reads as 0 and only the full mask reads as 65535.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;

  explicit Channel(uint32_t m = 0)
      : mask(m), shift(m != 0 ? std::countr_zero(m) : 0), max(m != 0 ? m >> shift : 0) {}
  uint16_t operator()(uint32_t pixel, uint16_t absent) const {
    if (max == 0) return absent;
    const uint64_t v = (pixel & mask) >> shift;
    const uint64_t wide = (v * 65535 + max / 2) / max;
    return static_cast<uint16_t>(v != 0 && wide == 0 ? 1 : wide);
  }
};

class Header {
 public:
  explicit Header(std::span<const uint8_t> b) : b_(b) {}

  uint32_t u32(std::size_t at) const {
    return at + 4 <= b_.size() ? uint32_t{b_[at]} | uint32_t{b_[at + 1]} << 8 |
                                     uint32_t{b_[at + 2]} << 16 | uint32_t{b_[at + 3]} << 24
                               : 0;
  }
  uint16_t u16(std::size_t at) const {
    return at + 2 <= b_.size() ? static_cast<uint16_t>(b_[at] | b_[at + 1] << 8) : 0;
  }

 private:
  std::span<const uint8_t> b_;
};

struct BmpLayout {
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // negative: rows stored top first
  uint16_t bits = 0;
  uint32_t compression = kRgb;
  uint32_t pixelOffset = 0;
  std::array<Channel, 4> channels;  // red, green, blue, alpha
  std::vector<Rgb> palette;
  std::optional<FileResolution> resolution;
};

// Parses the headers; the status says why the file is not read when it is not Ok.
PictureStatus ParseLayout(std::span<const uint8_t> bytes, BmpLayout& l) {
  const Header h(bytes);
  if (bytes.size() < kFileHeader + 4) return PictureStatus::Damaged;
  l.headerSize = h.u32(14);
  l.pixelOffset = h.u32(10);
  if (l.headerSize < kCoreHeader || uint64_t{kFileHeader} + l.headerSize > bytes.size()) {
    return PictureStatus::Damaged;
  }
  // Every field a shorter header leaves out reads as 0.
  const auto field32 = [&](uint32_t at) { return at + 4 <= kFileHeader + l.headerSize ? h.u32(at) : 0u; };
  if (l.headerSize == kCoreHeader) {
    l.width = h.u16(18);
    l.height = static_cast<int16_t>(h.u16(20));
    l.bits = h.u16(24);
  } else {
    l.width = static_cast<int32_t>(h.u32(18));
    l.height = static_cast<int32_t>(h.u32(22));
    l.bits = h.u16(28);
    l.compression = field32(30);
    const uint32_t xppm = field32(38);
    const uint32_t yppm = field32(42);
    if (xppm != 0 && yppm != 0) {
      l.resolution = FileResolution{DotsPerInchFromPixelsPerMetre(xppm),
                                    DotsPerInchFromPixelsPerMetre(yppm)};
    }
  }
  // The OS/2 forms of 16 to 64 bytes use codes 3 and 4 for compressions not read here.
  const bool os2 = l.headerSize != kCoreHeader && l.headerSize < 40;
  const bool os2Long = l.headerSize == 64;
  if ((os2 || os2Long) && l.compression != kRgb && l.compression != kRle8 &&
      l.compression != kRle4) {
    return PictureStatus::Unsupported;
  }

  switch (l.compression) {
    case kRgb:
      if (l.bits != 1 && l.bits != 2 && l.bits != 4 && l.bits != 8 && l.bits != 16 &&
          l.bits != 24 && l.bits != 32) {
        return PictureStatus::Unsupported;
      }
      break;
    case kRle8:
      if (l.bits != 8) return PictureStatus::Unsupported;
      break;
    case kRle4:
      if (l.bits != 4) return PictureStatus::Unsupported;
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (l.bits != 16 && l.bits != 32) return PictureStatus::Unsupported;
      break;
    default:
      return PictureStatus::Unsupported;
  }
  // Rows of compressed data are always stored bottom first.
  if (l.height < 0 && l.compression != kRgb && l.compression != kBitFields &&
      l.compression != kAlphaBitFields) {
    return PictureStatus::Unsupported;
  }
  const PictureStatus size = CheckPictureSize(l.width < 0 ? 0 : uint64_t(l.width),
                                              uint64_t(l.height < 0 ? -l.height : l.height));
  if (size != PictureStatus::Ok) return size;

  const uint32_t afterHeader = kFileHeader + l.headerSize;
  if (l.bits == 16 || l.bits == 32) {
    if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
      // Masks sit in the longer headers, or right after the 40-byte one.
      const bool inHeader = l.headerSize >= 52;
      const uint32_t at = inHeader ? 54 : afterHeader;
      const bool alpha = l.compression == kAlphaBitFields || l.headerSize >= 56;
      if (!inHeader && uint64_t{at} + (alpha ? 16 : 12) > bytes.size()) {
        return PictureStatus::Damaged;
      }
      l.channels = {Channel(h.u32(at)), Channel(h.u32(at + 4)), Channel(h.u32(at + 8)),
                    Channel(alpha ? h.u32(at + 12) : 0)};
    } else if (l.bits == 16) {
      l.channels = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel(0)};
    } else {
      l.channels = {Channel(0xFF0000), Channel(0x00FF00), Channel(0x0000FF), Channel(0)};
    }
  }
  if (l.bits <= 8) {
    const uint32_t entryBytes = l.headerSize == kCoreHeader ? 3 : 4;
    const uint32_t used = field32(46);
    const uint32_t full = 1u << l.bits;
    uint64_t count = used != 0 && l.headerSize != kCoreHeader ? std::min(used, full) : full;
    // A palette cut short by the pixel data or the file's end keeps the entries it has;
    // indices past it read as white.
    const uint64_t end = std::min<uint64_t>(bytes.size(), l.pixelOffset >= afterHeader
                                                              ? l.pixelOffset
                                                              : bytes.size());
    count = std::min<uint64_t>(count, end > afterHeader ? (end - afterHeader) / entryBytes : 0);
    l.palette.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
      const std::size_t at = afterHeader + i * entryBytes;
      l.palette[i] = Rgb{bytes[at + 2], bytes[at + 1], bytes[at]};
    }
  }
  if (l.pixelOffset >= bytes.size()) return PictureStatus::Damaged;
  return PictureStatus::Ok;
}

Rgb Lookup(const BmpLayout& l, uint32_t index) {
  return index < l.palette.size() ? l.palette[index] : Rgb{};
}

// Uncompressed rows, either order, every depth.
PictureStatus ReadRows(std::span<const uint8_t> bytes, const BmpLayout& l,
                       OneBitSourceBuilder& builder) {
  const uint32_t width = builder.width();
  const uint32_t height = builder.height();
  const uint64_t rowBytes = (uint64_t{width} * l.bits + 31) / 32 * 4;
  const uint64_t usedBytes = (uint64_t{width} * l.bits + 7) / 8;
  // The last stored row may lack its padding.
  if (uint64_t{l.pixelOffset} + rowBytes * (height - 1) + usedBytes > bytes.size()) {
    return PictureStatus::Damaged;
  }
  // Rows are independent: each range has its own row buffers and writes its own rows.
  ParallelFor(height, 64, [&](std::size_t begin, std::size_t end) {
    std::vector<uint8_t> rgb(l.bits == 16 || l.bits == 32 ? 0 : std::size_t{width} * 3);
    std::vector<uint16_t> rgba(l.bits == 16 || l.bits == 32 ? std::size_t{width} * 4 : 0);
    for (auto y = static_cast<uint32_t>(begin); y < end; ++y) {
      const uint32_t stored = l.height < 0 ? y : height - 1 - y;
      const uint8_t* p = bytes.data() + l.pixelOffset + rowBytes * stored;
      if (l.bits == 1) {
        // A 1-bit picture is black where its bit is 0, whatever its palette says.
        std::copy(p, p + usedBytes, builder.packedRow(y));
        continue;
      }
      if (l.bits == 16 || l.bits == 32) {
        for (uint32_t x = 0; x < width; ++x) {
          const uint32_t v = l.bits == 16 ? uint32_t{p[2 * x]} | uint32_t{p[2 * x + 1]} << 8
                                          : uint32_t{p[4 * x]} | uint32_t{p[4 * x + 1]} << 8 |
                                                uint32_t{p[4 * x + 2]} << 16 |
                                                uint32_t{p[4 * x + 3]} << 24;
          for (int c = 0; c < 3; ++c) rgba[4 * x + c] = l.channels[c](v, 0);
          rgba[4 * x + 3] = l.channels[3](v, 65535);
        }
        builder.putRow(y, rgba.data(), 4, 65535);
        continue;
      }
      for (uint32_t x = 0; x < width; ++x) {
        Rgb c;
        if (l.bits == 24) {
          c = Rgb{p[3 * x + 2], p[3 * x + 1], p[3 * x]};
        } else {
          const uint32_t perByte = 8 / l.bits;
          const uint32_t shift = 8 - l.bits * (x % perByte + 1);
          c = Lookup(l, (p[x / perByte] >> shift) & ((1u << l.bits) - 1));
        }
        rgb[3 * x] = c.r;
        rgb[3 * x + 1] = c.g;
        rgb[3 * x + 2] = c.b;
      }
      builder.putRow(y, rgb.data(), 3, 255);
    }
  });
  return PictureStatus::Ok;
}

// Run-length coded indices (RLE8 or RLE4). Pixels the codes skip stay white; data that ends
// before the end-of-picture code (and before the last row) is damaged. The codes only ever
// move right within a row and up to later rows, so one row is decoded at a time, and a row
// no code wrote into is left as the builder's white: a few bytes may describe a huge picture.
PictureStatus ReadRunLength(std::span<const uint8_t> bytes, const BmpLayout& l,
                            OneBitSourceBuilder& builder) {
  constexpr uint16_t kUnset = 0xFFFF;
  const uint32_t width = builder.width();
  const uint32_t height = builder.height();
  std::vector<uint16_t> index(width, kUnset);
  std::vector<uint8_t> rgb(std::size_t{width} * 3);
  bool written = false;
  uint64_t x = 0;
  uint64_t y = 0;  // stored row: 0 is the bottom row
  auto flush = [&] {
    if (written && y < height) {
      for (uint32_t i = 0; i < width; ++i) {
        const Rgb c = index[i] == kUnset ? Rgb{} : Lookup(l, index[i]);
        rgb[3 * i] = c.r;
        rgb[3 * i + 1] = c.g;
        rgb[3 * i + 2] = c.b;
      }
      builder.putRow(static_cast<uint32_t>(height - 1 - y), rgb.data(), 3, 255);
      std::fill(index.begin(), index.end(), kUnset);
    }
    written = false;
  };
  auto nextRows = [&](uint64_t rows) {
    flush();
    y += rows;
  };
  const bool four = l.compression == kRle4;
  auto put = [&](uint32_t value) {
    if (x < width) {
      index[x] = static_cast<uint16_t>(value);
      written = true;
    }
    ++x;
  };
  std::size_t pos = l.pixelOffset;
  bool ended = false;
  while (!ended && y < height) {
    if (bytes.size() - pos < 2) return PictureStatus::Damaged;
    const uint8_t count = bytes[pos];
    const uint8_t value = bytes[pos + 1];
    pos += 2;
    if (count > 0) {
      // Pixels past the row's end are dropped, never carried into the next row.
      const uint32_t n = x < width ? count : 0;
      for (uint32_t i = 0; i < n; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
    } else if (value == 0) {
      x = 0;
      nextRows(1);
    } else if (value == 1) {
      ended = true;
    } else if (value == 2) {
      if (bytes.size() - pos < 2) return PictureStatus::Damaged;
      x += bytes[pos];
      if (bytes[pos + 1] != 0) nextRows(bytes[pos + 1]);
      pos += 2;
    } else {
      const std::size_t dataBytes = four ? (value + 1u) / 2 : value;
      const std::size_t padded = (dataBytes + 1) / 2 * 2;
      if (bytes.size() - pos < padded) return PictureStatus::Damaged;
      for (uint32_t i = 0; i < value; ++i) {
        const uint8_t b = bytes[pos + (four ? i / 2 : i)];
        put(four ? (i % 2 == 0 ? b >> 4 : b & 15) : b);
      }
      pos += padded;
    }
  }
  flush();
  return PictureStatus::Ok;
}

}  // namespace

bool LooksLikeBmp(std::span<const uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

std::optional<FileResolution> BmpResolution(std::span<const uint8_t> bytes) {
  const Header h(bytes);
  if (bytes.size() < 46 || h.u32(14) < 40) return std::nullopt;
  const uint32_t xppm = h.u32(38);
  const uint32_t yppm = h.u32(42);
  if (xppm == 0 || yppm == 0) return std::nullopt;
  return FileResolution{DotsPerInchFromPixelsPerMetre(xppm), DotsPerInchFromPixelsPerMetre(yppm)};
}

PictureRead ReadBmpForm(std::span<const uint8_t> bytes, BlackRule rule) {
  PictureRead result;
  BmpLayout layout;
  result.status = ParseLayout(bytes, layout);
  if (result.status != PictureStatus::Ok) return result;
  result.resolution = layout.resolution;
  try {
    const auto width = static_cast<uint32_t>(layout.width);
    const auto height = static_cast<uint32_t>(layout.height < 0 ? -layout.height : layout.height);
    std::optional<OneBitSourceBuilder> builder = MakeBuilder(width, height, rule, result.status);
    if (!builder) return result;
    result.status = layout.compression == kRle8 || layout.compression == kRle4
                        ? ReadRunLength(bytes, layout, *builder)
                        : ReadRows(bytes, layout, *builder);
    if (result.status == PictureStatus::Ok) result.source = std::move(*builder).finish();
  } catch (const std::bad_alloc&) {
    result.status = PictureStatus::NoMemory;
  }
  return result;
}

}  // namespace pcb
