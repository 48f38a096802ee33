#pragma once
// What every picture reader gives back, and the one way a decoded picture becomes a source:
// each pixel is composited over white by its alpha, decided black or white, and packed into
// an in-memory 1-bit BMP (black is bit 0) that the pass reads like a stored 1-bit file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "picture_io/resolution_units.h"
#include "picture_io/source_bitmap.h"

namespace pcb {

enum class PictureStatus : uint8_t {
  Ok,
  Unsupported,  // no format the reader knows, or a form of it that is not read
  Damaged,      // a known format whose data is cut short or corrupt
  TooLarge,     // a side above 65535 dots
  NoMemory,     // the picture would not fit in memory
};

// Dots per inch in each direction, as the file states them.
struct FileResolution {
  double x = 0;
  double y = 0;
};

struct PictureRead {
  PictureStatus status = PictureStatus::Unsupported;
  SourceBitmap source;  // valid only when status is Ok
  std::optional<FileResolution> resolution;
  bool laterPagesIgnored = false;  // a file of several pictures: only the first was read
};

// Black where all colour samples are 0 at full alpha (pure black), or, with a threshold,
// where the luminance of the pixel composited over white is below it.
struct BlackRule {
  std::optional<uint8_t> threshold;
};

// Largest decoding buffer a reader may take besides the 1-bit result: a quarter of the
// machine's memory, so that a picture is refused instead of the process being killed.
std::size_t DecodeBudgetBytes();

// Builds the 1-bit BMP row by row, in any order; different rows may be put from different
// threads at once.
class OneBitSourceBuilder {
 public:
  // Throws std::bad_alloc when the picture does not fit.
  OneBitSourceBuilder(uint32_t width, uint32_t height, BlackRule rule);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

  // Samples of one row, `channels` per pixel: 1 grey, 2 grey and alpha, 3 red green blue,
  // 4 red green blue alpha; each from 0 to maxValue (at most 65535).
  void putRow(uint32_t y, const uint8_t* samples, unsigned channels, uint32_t maxValue);
  void putRow(uint32_t y, const uint16_t* samples, unsigned channels, uint32_t maxValue);
  // A row of one colour, given as one pixel's samples: decided once.
  void putUniformRow(uint32_t y, const uint8_t* samples, unsigned channels, uint32_t maxValue);
  // A row whose bits are already the source's: 0 black, 1 white, leftmost pixel first.
  uint8_t* packedRow(uint32_t y);

  SourceBitmap finish() &&;

 private:
  template <typename Sample>
  void put(uint32_t y, const Sample* samples, unsigned channels, uint32_t maxValue);

  uint32_t width_;
  uint32_t height_;
  uint32_t rowBytes_;
  BlackRule rule_;
  ByteBlock bytes_;
};

// Whether w × h fits the 65535-dot limit; 0 counts as damaged, not as too large.
PictureStatus CheckPictureSize(uint64_t width, uint64_t height);

// A 1-bit source for the picture, or the status why there is none. Catches std::bad_alloc.
std::optional<OneBitSourceBuilder> MakeBuilder(uint32_t width, uint32_t height, BlackRule rule,
                                               PictureStatus& status);

}  // namespace pcb
