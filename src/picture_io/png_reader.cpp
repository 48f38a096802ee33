#include "picture_io/png_reader.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "raster/mono_raster.h"

namespace pcb {
namespace {

constexpr std::size_t kSignatureBytes = 8;
// No chunk of a drawing needs more; a larger one is refused before it is allocated.
constexpr png_alloc_size_t kMaxChunkBytes = 16u << 20;

struct MemoryInput {
  std::span<const uint8_t> bytes;
  std::size_t pos = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (length > in->bytes.size() - in->pos) png_error(png, "cut short");
  std::memcpy(out, in->bytes.data() + in->pos, length);
  in->pos += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Owns libpng's two structures for the length of one read.
class PngHandle {
 public:
  PngHandle()
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning)),
        info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {}
  ~PngHandle() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }
  PngHandle(const PngHandle&) = delete;
  PngHandle& operator=(const PngHandle&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

// The state that must survive a longjmp out of libpng lives outside the function that
// calls setjmp, so that no local of that function is changed between setjmp and the jump.
struct PngRead {
  MemoryInput input;
  BlackRule rule;
  PictureRead result;
  std::optional<OneBitSourceBuilder> builder;
  std::vector<uint8_t> image;  // interlaced pictures only: every row, until the last pass
  std::vector<png_bytep> rows;
  std::vector<uint8_t> row;
  std::vector<uint16_t> wide;
};

// Called between setjmp and the end of the read: any libpng error jumps out of here.
void Decode(PngRead& r, png_structp png, png_infop info) {
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  r.result.status = CheckPictureSize(width, height);
  if (r.result.status != PictureStatus::Ok) return;

  png_uint_32 xppu = 0;
  png_uint_32 yppu = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &xppu, &yppu, &unit) != 0 && unit == PNG_RESOLUTION_METER &&
      xppu != 0 && yppu != 0) {
    r.result.resolution = FileResolution{DotsPerInchFromPixelsPerMetre(xppu),
                                         DotsPerInchFromPixelsPerMetre(yppu)};
  }

  // Palette to colours, transparency to alpha, small grey depths to 8 bits; 16 bits stay.
  png_set_expand(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const unsigned channels = png_get_channels(png, info);
  const unsigned depth = png_get_bit_depth(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if (channels < 1 || channels > 4 || (depth != 8 && depth != 16) ||
      rowBytes != std::size_t{width} * channels * (depth / 8)) {
    r.result.status = PictureStatus::Unsupported;
    return;
  }
  if (passes > 1 && rowBytes * height > DecodeBudgetBytes()) {
    r.result.status = PictureStatus::NoMemory;
    return;
  }
  r.builder = MakeBuilder(width, height, r.rule, r.result.status);
  if (!r.builder) return;
  r.result.status = PictureStatus::Damaged;  // until the last row is in

  const uint32_t maxValue = depth == 16 ? 65535 : 255;
  if (depth == 16) r.wide.resize(std::size_t{width} * channels);
  auto put = [&](uint32_t y, const uint8_t* samples) {
    if (depth == 8) {
      r.builder->putRow(y, samples, channels, maxValue);
      return;
    }
    for (std::size_t i = 0; i < r.wide.size(); ++i) {
      r.wide[i] = static_cast<uint16_t>(samples[2 * i] << 8 | samples[2 * i + 1]);
    }
    r.builder->putRow(y, r.wide.data(), channels, maxValue);
  };

  if (passes > 1) {
    r.image.assign(rowBytes * height, 0);
    r.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) r.rows[y] = r.image.data() + rowBytes * y;
    png_read_image(png, r.rows.data());
    for (png_uint_32 y = 0; y < height; ++y) put(y, r.rows[y]);
  } else {
    r.row.resize(rowBytes);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, r.row.data(), nullptr);
      put(y, r.row.data());
    }
  }
  // The chunks after the picture are not needed; a file cut after its last row still reads.
  r.result.status = PictureStatus::Ok;
}

bool DecodeGuarded(PngRead& r, png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  Decode(r, png, info);
  return true;
}

}  // namespace

bool LooksLikePng(std::span<const uint8_t> bytes) {
  return bytes.size() >= kSignatureBytes && png_sig_cmp(bytes.data(), 0, kSignatureBytes) == 0;
}

PictureRead ReadPng(std::span<const uint8_t> bytes, BlackRule rule) {
  PngRead r{MemoryInput{bytes}, rule, {}, std::nullopt, {}, {}, {}, {}};
  // The size stands in the header chunk, which must come first; libpng would refuse a side
  // above its user limit as any other error, so the size is looked at here.
  if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    auto big32 = [&](std::size_t at) {
      return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
             uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    if (CheckPictureSize(big32(16), big32(20)) == PictureStatus::TooLarge) {
      r.result.status = PictureStatus::TooLarge;
      return std::move(r.result);
    }
  }
  PngHandle handle;
  if (handle.png() == nullptr || handle.info() == nullptr) {
    r.result.status = PictureStatus::NoMemory;
    return std::move(r.result);
  }
  png_set_read_fn(handle.png(), &r.input, &ReadFromMemory);
  png_set_user_limits(handle.png(), kMaxRasterSide, kMaxRasterSide);
  png_set_chunk_malloc_max(handle.png(), kMaxChunkBytes);
#ifdef PNG_IGNORE_ADLER32
  // The CRC of every chunk is still checked, and covers the compressed image data; zlib's
  // own sum over the decompressed rows checks the same bytes once more. Artwork inflates so
  // fast that the sum took a third of the decoding time.
  png_set_option(handle.png(), PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  bool finished = false;
  try {
    finished = DecodeGuarded(r, handle.png(), handle.info());
  } catch (const std::bad_alloc&) {
    r.result.status = PictureStatus::NoMemory;
    return std::move(r.result);
  }
  if (!finished) r.result.status = PictureStatus::Damaged;
  if (r.result.status == PictureStatus::Ok) r.result.source = std::move(*r.builder).finish();
  return std::move(r.result);
}

}  // namespace pcb
