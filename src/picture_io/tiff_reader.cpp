#include "picture_io/tiff_reader.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/parallel.h"

namespace pcb {
namespace {

struct MemoryFile {
  std::span<const uint8_t> bytes;
  uint64_t pos = 0;
};

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(handle);
  if (size <= 0 || f->pos >= f->bytes.size()) return 0;
  const auto n = std::min<uint64_t>(static_cast<uint64_t>(size), f->bytes.size() - f->pos);
  std::memcpy(out, f->bytes.data() + f->pos, n);
  f->pos += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(handle);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = f->pos;
  if (whence == SEEK_END) base = f->bytes.size();
  // Seeking past the end is allowed; reads there simply deliver nothing.
  f->pos = base + offset;
  return f->pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
// The bytes are in memory already: handing them over as a mapping spares libtiff a copy of
// every strip, and its reading of one-bit tiles works only this way.
int MapProc(thandle_t handle, void** base, toff_t* size) {
  auto* f = static_cast<MemoryFile*>(handle);
  *base = const_cast<uint8_t*>(f->bytes.data());  // opened for reading only
  *size = f->bytes.size();
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// Messages of the library are not the user's: the outcome says what went wrong.
int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct RgbaEnd {
  void operator()(TIFFRGBAImage* img) const { TIFFRGBAImageEnd(img); }
};

std::optional<FileResolution> ResolutionOf(TIFF* tif) {
  float x = 0;
  float y = 0;
  uint16_t unit = RESUNIT_INCH;
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) != 1 ||
      TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) != 1) {
    return std::nullopt;
  }
  // A missing unit tag means inches.
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (!(x > 0) || !(y > 0) || unit == RESUNIT_NONE) return std::nullopt;
  if (unit == RESUNIT_CENTIMETER) {
    return FileResolution{DotsPerInchFromPixelsPerMetre(x * 100.0),
                          DotsPerInchFromPixelsPerMetre(y * 100.0)};
  }
  return FileResolution{x, y};
}

// One bit per pixel in strips: read line by line, which every fax compression allows, and
// the bits are the source's own once the photometric sense is applied.
bool ReadBilevel(TIFF* tif, OneBitSourceBuilder& builder, bool zeroIsBlack) {
  const tmsize_t lineBytes = TIFFScanlineSize(tif);
  const std::size_t used = (std::size_t{builder.width()} + 7) / 8;
  if (lineBytes < static_cast<tmsize_t>(used)) return false;
  std::vector<uint8_t> line(static_cast<std::size_t>(lineBytes));
  for (uint32_t y = 0; y < builder.height(); ++y) {
    if (TIFFReadScanline(tif, line.data(), y, 0) != 1) return false;
    uint8_t* row = builder.packedRow(y);
    for (std::size_t i = 0; i < used; ++i) {
      row[i] = zeroIsBlack ? line[i] : static_cast<uint8_t>(~line[i]);
    }
  }
  return true;
}

// One bit per pixel in tiles whose width is whole bytes: each tile is read once and its rows
// copied into place, bits as they are once the photometric sense is applied.
bool ReadBilevelTiles(TIFF* tif, OneBitSourceBuilder& builder, bool zeroIsBlack) {
  uint32_t tileWidth = 0;
  uint32_t tileLength = 0;
  if (TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) != 1 ||
      TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength) != 1 || tileWidth == 0 ||
      tileLength == 0 || tileWidth % 8 != 0) {
    return false;
  }
  const tmsize_t tileBytes = TIFFTileSize(tif);
  const uint64_t rowBytes = tileWidth / 8;
  if (tileBytes <= 0 || static_cast<uint64_t>(tileBytes) < rowBytes * tileLength) return false;
  std::vector<uint8_t> tile(static_cast<std::size_t>(tileBytes));
  const uint32_t width = builder.width();
  const uint32_t height = builder.height();
  for (uint32_t ty = 0; ty < height; ty += tileLength) {
    for (uint32_t tx = 0; tx < width; tx += tileWidth) {
      if (TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0) return false;
      const uint32_t bytes = (std::min(tileWidth, width - tx) + 7) / 8;
      for (uint32_t r = 0; r < tileLength && ty + r < height; ++r) {
        const uint8_t* in = tile.data() + rowBytes * r;
        uint8_t* out = builder.packedRow(ty + r) + tx / 8;
        for (uint32_t i = 0; i < bytes; ++i) {
          out[i] = zeroIsBlack ? in[i] : static_cast<uint8_t>(~in[i]);
        }
      }
    }
  }
  return true;
}

// Everything else through the library's RGBA conversion, one band of strips or tiles at a
// time, so that each strip is decoded once. Its colours come premultiplied by alpha.
PictureStatus ReadAsRgba(TIFF* tif, OneBitSourceBuilder& builder) {
  char message[1024] = {};
  if (TIFFRGBAImageOK(tif, message) != 1) return PictureStatus::Unsupported;
  TIFFRGBAImage img{};
  if (TIFFRGBAImageBegin(&img, tif, 1, message) != 1) return PictureStatus::Unsupported;
  const std::unique_ptr<TIFFRGBAImage, RgbaEnd> ending(&img);
  img.req_orientation = ORIENTATION_TOPLEFT;

  const uint32_t width = builder.width();
  const uint32_t height = builder.height();
  uint32_t band = 0;
  if (TIFFIsTiled(tif) != 0) {
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
  }
  band = std::clamp<uint32_t>(band, 1, height);
  // Whole strips or tile rows, so that each is decoded once, and enough of them for a band
  // of about four million pixels, which the threads then share.
  const uint64_t wanted = std::max<uint64_t>(1, (uint64_t{1} << 22) / (uint64_t{width} * band));
  band = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{band} * wanted, height));
  if (uint64_t{width} * band * 4 > DecodeBudgetBytes()) return PictureStatus::NoMemory;
  std::vector<uint32_t> pixels(std::size_t{width} * band);

  for (uint32_t top = 0; top < height; top += band) {
    const uint32_t rows = std::min(band, height - top);
    img.row_offset = static_cast<int>(top);
    img.col_offset = 0;
    if (TIFFRGBAImageGet(&img, pixels.data(), width, rows) != 1) return PictureStatus::Damaged;
    // The rows of a band are independent; each range has its own row buffer.
    ParallelFor(rows, 16, [&](std::size_t begin, std::size_t end) {
      std::vector<uint8_t> row(std::size_t{width} * 3);
      for (std::size_t r = begin; r < end; ++r) {
        const uint32_t* p = pixels.data() + r * width;
        // Opaque white is white under every rule, and the builder's rows start white: large
        // empty pictures, which a few bytes of a tiled file can describe, cost no more.
        if (std::all_of(p, p + width, [](uint32_t v) { return v == 0xFFFFFFFFu; })) continue;
        if (std::all_of(p, p + width, [p](uint32_t v) { return v == p[0]; })) {
          const uint32_t white = 255 - TIFFGetA(p[0]);
          const std::array<uint8_t, 3> over{
              static_cast<uint8_t>(std::min<uint32_t>(TIFFGetR(p[0]) + white, 255)),
              static_cast<uint8_t>(std::min<uint32_t>(TIFFGetG(p[0]) + white, 255)),
              static_cast<uint8_t>(std::min<uint32_t>(TIFFGetB(p[0]) + white, 255))};
          builder.putUniformRow(top + static_cast<uint32_t>(r), over.data(), 3, 255);
          continue;
        }
        uint32_t previous = 0xFFFFFFFFu;
        std::array<uint8_t, 3> over{255, 255, 255};
        for (uint32_t x = 0; x < width; ++x) {
          if (p[x] != previous) {
            // Premultiplied colour over white: c + (255 − a).
            previous = p[x];
            const uint32_t white = 255 - TIFFGetA(previous);
            over = {static_cast<uint8_t>(std::min<uint32_t>(TIFFGetR(previous) + white, 255)),
                    static_cast<uint8_t>(std::min<uint32_t>(TIFFGetG(previous) + white, 255)),
                    static_cast<uint8_t>(std::min<uint32_t>(TIFFGetB(previous) + white, 255))};
          }
          std::copy(over.begin(), over.end(), row.begin() + 3 * x);
        }
        builder.putRow(top + static_cast<uint32_t>(r), row.data(), 3, 255);
      }
    });
  }
  return PictureStatus::Ok;
}

}  // namespace

bool LooksLikeTiff(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4) return false;
  const bool little = bytes[0] == 'I' && bytes[1] == 'I' && bytes[3] == 0 &&
                      (bytes[2] == 42 || bytes[2] == 43);
  const bool big = bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 &&
                   (bytes[3] == 42 || bytes[3] == 43);
  return little || big;
}

PictureRead ReadTiff(std::span<const uint8_t> bytes, BlackRule rule) {
  PictureRead result;
  result.status = PictureStatus::Damaged;
  const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) {
    result.status = PictureStatus::NoMemory;
    return result;
  }
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(),
                                      static_cast<tmsize_t>(DecodeBudgetBytes()));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &Silent, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &Silent, nullptr);
  MemoryFile file{bytes};
  const std::unique_ptr<TIFF, TiffCloser> tif(
      TIFFClientOpenExt("picture", "r", &file, &ReadProc, &WriteProc, &SeekProc, &CloseProc,
                        &SizeProc, &MapProc, &UnmapProc, options.get()));
  if (!tif) return result;

  uint32_t width = 0;
  uint32_t height = 0;
  if (TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) != 1) {
    return result;
  }
  result.resolution = ResolutionOf(tif.get());
  result.laterPagesIgnored = TIFFLastDirectory(tif.get()) == 0;

  try {
    std::optional<OneBitSourceBuilder> builder = MakeBuilder(width, height, rule, result.status);
    if (!builder) return result;
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    const bool hasPhotometric = TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric) == 1;
    const bool bilevel = bits == 1 && samples == 1 && hasPhotometric &&
                         (photometric == PHOTOMETRIC_MINISWHITE ||
                          photometric == PHOTOMETRIC_MINISBLACK);
    const bool tiled = TIFFIsTiled(tif.get()) != 0;
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    if (tiled) {
      TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &tileWidth);
      TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &tileLength);
      // The format asks for tiles of multiples of 16 dots; other sizes come from damage.
      if (tileWidth == 0 || tileLength == 0 || tileWidth % 16 != 0 || tileLength % 16 != 0) {
        result.status = PictureStatus::Damaged;
        return result;
      }
    }
    const bool zeroIsBlack = photometric == PHOTOMETRIC_MINISBLACK;
    if (bilevel && !tiled) {
      result.status = ReadBilevel(tif.get(), *builder, zeroIsBlack) ? PictureStatus::Ok
                                                                    : PictureStatus::Damaged;
    } else if (bilevel) {
      result.status = ReadBilevelTiles(tif.get(), *builder, zeroIsBlack) ? PictureStatus::Ok
                                                                         : PictureStatus::Damaged;
    } else {
      result.status = ReadAsRgba(tif.get(), *builder);
    }
    if (result.status == PictureStatus::Ok) result.source = std::move(*builder).finish();
  } catch (const std::bad_alloc&) {
    result.status = PictureStatus::NoMemory;
  }
  return result;
}

}  // namespace pcb
