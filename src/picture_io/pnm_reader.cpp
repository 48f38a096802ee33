#include "picture_io/pnm_reader.h"

#include <vector>

namespace pcb {
namespace {

// Reads the header and the plain (text) samples of a portable bitmap, greymap or pixmap.
class PnmScanner {
 public:
  explicit PnmScanner(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const { return pos_; }

  // White space and comments (from '#' to the line end) before a token.
  void skipSpace() {
    while (pos_ < bytes_.size()) {
      const uint8_t c = bytes_[pos_];
      if (c == '#') {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        ++pos_;
      } else {
        return;
      }
    }
  }

  // A decimal number; nothing when there is none or it exceeds `limit`.
  std::optional<uint32_t> number(uint32_t limit) {
    skipSpace();
    const std::size_t start = pos_;
    uint64_t value = 0;
    while (pos_ < bytes_.size() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9') {
      value = value * 10 + (bytes_[pos_] - '0');
      if (value > limit) return std::nullopt;
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return static_cast<uint32_t>(value);
  }

  // One plain bitmap digit; digits need no white space between them.
  std::optional<uint8_t> bit() {
    skipSpace();
    if (pos_ >= bytes_.size() || (bytes_[pos_] != '0' && bytes_[pos_] != '1')) return std::nullopt;
    return static_cast<uint8_t>(bytes_[pos_++] - '0');
  }

  // The single white space byte that ends the header of a raw form.
  bool endOfHeader() {
    if (pos_ >= bytes_.size()) return false;
    const uint8_t c = bytes_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    ++pos_;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t pos_ = 2;  // after the magic number
};

}  // namespace

bool LooksLikePnm(std::span<const uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6';
}

PictureRead ReadPnm(std::span<const uint8_t> bytes, BlackRule rule) {
  PictureRead result;
  if (!LooksLikePnm(bytes)) return result;
  const int kind = bytes[1] - '0';
  const bool bitmap = kind == 1 || kind == 4;
  const bool raw = kind >= 4;
  const unsigned channels = kind == 3 || kind == 6 ? 3 : 1;

  PnmScanner scan(bytes);
  result.status = PictureStatus::Damaged;
  const std::optional<uint32_t> width = scan.number(UINT32_MAX);
  const std::optional<uint32_t> height = scan.number(UINT32_MAX);
  if (!width || !height) return result;
  uint32_t maxValue = 1;
  if (!bitmap) {
    const std::optional<uint32_t> m = scan.number(65535);
    if (!m || *m == 0) return result;
    maxValue = *m;
  }
  if (raw && !scan.endOfHeader()) return result;

  result.status = CheckPictureSize(*width, *height);
  if (result.status != PictureStatus::Ok) return result;
  // The data must be there before anything is allocated: a raw row has a fixed length, and
  // a plain sample takes at least one byte.
  const uint64_t sampleBytes = maxValue > 255 ? 2 : 1;
  const uint64_t rowBytes = bitmap ? (uint64_t{*width} + 7) / 8
                                   : uint64_t{*width} * channels * sampleBytes;
  const uint64_t rest = bytes.size() - scan.position();
  const uint64_t samples = uint64_t{*width} * *height * (bitmap ? 1 : channels);
  if (raw ? rowBytes * *height > rest : samples > rest) {
    result.status = PictureStatus::Damaged;
    return result;
  }

  std::optional<OneBitSourceBuilder> builder = MakeBuilder(*width, *height, rule, result.status);
  if (!builder) return result;

  std::size_t pos = scan.position();
  std::vector<uint16_t> row(std::size_t{*width} * channels);
  for (uint32_t y = 0; y < *height; ++y) {
    if (bitmap && raw) {
      // 1 is black in a portable bitmap; the source counts 0 as black.
      uint8_t* packed = builder->packedRow(y);
      for (uint64_t i = 0; i < rowBytes; ++i) packed[i] = static_cast<uint8_t>(~bytes[pos + i]);
      pos += rowBytes;
      continue;
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (raw) {
        row[i] = sampleBytes == 2 ? static_cast<uint16_t>(bytes[pos] << 8 | bytes[pos + 1])
                                  : bytes[pos];
        pos += sampleBytes;
        if (row[i] > maxValue) {
          result.status = PictureStatus::Damaged;
          return result;
        }
      } else {
        std::optional<uint32_t> v;
        if (bitmap) {
          if (const std::optional<uint8_t> b = scan.bit()) v = *b;
        } else {
          v = scan.number(maxValue);
        }
        if (!v) {
          result.status = PictureStatus::Damaged;
          return result;
        }
        row[i] = static_cast<uint16_t>(bitmap ? 1 - *v : *v);
      }
    }
    builder->putRow(y, row.data(), channels, maxValue);
  }
  result.source = std::move(*builder).finish();
  result.status = PictureStatus::Ok;
  return result;
}

}  // namespace pcb
