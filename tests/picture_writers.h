/*
 * Turns one grey picture into the bytes of a complete image file, so that the same drawing can be
 * fed to a reader in many encodings. A picture comes from text rows through FromRows or is filled
 * in directly, and each writer takes it with a form or kind that selects the encoding. The writers
 * share no state; they read pixels through GreyPicture::at and return a byte vector. Only the TIFF
 * path touches the disk, because libtiff is given a file name. Palette forms spread non-black
 * pixels over two light entries in a checkerboard, unless PNG transparency or a 1-bit depth leaves
 * one entry for them.
 */
#pragma once
// Pictures drawn in code and stored in every form the readers take: PNG and TIFF through the
// libraries' writers, PNM and the BMP forms by own writers. A picture is rows of '1' (black)
// and '0' (white) strings, or grey values, turned into samples by a Form.

#include <png.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "scratch_files.h"

namespace pcb::test {

// 8-bit grey values, row 0 on top.
struct GreyPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> grey;
  // No bounds check: x and y must lie inside the picture and grey must hold width * height bytes.
  // The TIFF tile code tests both before it calls this.
  uint8_t at(uint32_t x, uint32_t y) const { return grey[std::size_t{y} * width + x]; }
};

// The first row sets the width, so every row must have that length or later pixels shift. An empty
// list throws from at(0). Rows "10" and "01" give a 2 x 2 picture with grey 0, 255, 255, 0; a
// character other than '1' counts as white.
inline GreyPicture FromRows(const std::vector<std::string>& rows) {
  GreyPicture p{static_cast<uint32_t>(rows.at(0).size()), static_cast<uint32_t>(rows.size()), {}};
  for (const std::string& row : rows) {
    for (char c : row) p.grey.push_back(c == '1' ? 0 : 255);
  }
  return p;
}

// ---------------------------------------------------------------------------------------
// PNG through libpng.

struct PngForm {
  // Colour type and depth must be a pair PNG allows: depths below 8 go with grey or palette only,
  // and 16 not with palette.
  int colourType = PNG_COLOR_TYPE_GRAY;
  int bitDepth = 8;
  bool interlaced = false;
  // Needs a depth of at least 2, because white pixels then use index 3 and a 1-bit palette ends at
  // index 1.
  bool paletteTransparency = false;  // palette: a tRNS chunk makes one unused entry clear
  // Meant for the alpha colour types: without an alpha channel the white pixels would still be
  // stored as 0 and become plain black.
  bool transparentWhite = false;     // alpha forms: white pixels are clear black instead
  std::optional<uint32_t> pixelsPerMetre{};
};

// libpng hands over the file piece by piece; the io pointer is the vector that WritePng
// registered, so each piece is appended in order.
inline void PngToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Memory needs no flushing, but a null flush callback would make libpng use its default, which
// treats the io pointer as a FILE*.
inline void PngFlush(png_structp) {}

inline std::vector<uint8_t> WritePng(const GreyPicture& p, const PngForm& f) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors with longjmp, so the jump target is set before the writing calls below.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, &PngToVector, &PngFlush);
  png_set_IHDR(png, info, p.width, p.height, f.bitDepth, f.colourType,
               f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette: index 0 a light colour that is not black, 1 black, 2 white, 3 black but clear.
  // A 1-bit palette holds the first two entries only.
  png_color palette[4] = {{200, 220, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}};
  png_byte alpha[4] = {255, 255, 255, 0};
  // PNG forbids more palette entries than the depth can index: 1 bit allows 2, and 2 bits allow
  // exactly these 4.
  const int entries = f.bitDepth == 1 ? 2 : 4;
  if (f.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette, entries);
    if (f.paletteTransparency) png_set_tRNS(png, info, alpha, entries, nullptr);
  }
  if (f.pixelsPerMetre) {
    png_set_pHYs(png, info, *f.pixelsPerMetre, *f.pixelsPerMetre, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  // The rows below hold one sample per byte even at 1, 2 or 4 bits; this makes libpng pack them.
  // Without it the bytes would be taken as already packed.
  if (f.bitDepth < 8) png_set_packing(png);

  const int channels = f.colourType == PNG_COLOR_TYPE_RGB         ? 3
                       : f.colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : f.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
  const int sampleBytes = f.bitDepth == 16 ? 2 : 1;
  const int maxValue = (1 << f.bitDepth) - 1;
  std::vector<std::vector<png_byte>> rows(p.height,
                                          std::vector<png_byte>(p.width * channels * sampleBytes));
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      const uint8_t g = p.at(x, y);
      std::vector<uint32_t> s;
      if (f.colourType == PNG_COLOR_TYPE_PALETTE) {
        // Black is entry 1; white alternates between the light colour and white, or the
        // clear black entry when transparency is on.
        s = {g == 0                  ? 1u
             : f.paletteTransparency ? 3u
             : entries == 2          ? 0u
                                     : ((x + y) % 2 == 0 ? 0u : 2u)};
      } else {
        // Scales 0..255 to the depth, rounding down: 255 gives 65535 at 16 bits, 128 gives 7 at 4
        // bits. At 1 bit only 255 gives 1, so each darker grey turns black.
        const uint32_t v = static_cast<uint32_t>(g) * maxValue / 255;
        // Every non-black pixel becomes colour 0 with alpha 0, so a reader that ignored alpha
        // would see an all-black picture.
        const bool clear = f.transparentWhite && g != 0;
        const uint32_t c = clear ? 0 : v;
        if (channels <= 2) s = {c};
        else s = {c, c, c};
        if (channels == 2 || channels == 4) s.push_back(clear ? 0 : maxValue);
      }
      for (int c = 0; c < channels; ++c) {
        // Samples are interleaved: in 16-bit RGB, pixel 2, channel 1 starts at byte (2 * 3 + 1) *
        // 2 = 14. PNG wants the high byte first.
        png_byte* at = rows[y].data() + (x * channels + c) * sampleBytes;
        if (sampleBytes == 2) {
          at[0] = static_cast<png_byte>(s[c] >> 8);
          at[1] = static_cast<png_byte>(s[c]);
        } else {
          at[0] = static_cast<png_byte>(s[c]);
        }
      }
    }
  }
  // png_write_image runs all Adam7 passes over the same rows, which is why the whole picture is
  // built before it is written.
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// ---------------------------------------------------------------------------------------
// TIFF through libtiff, written to a file and read back.

struct TiffForm {
  // 1 or 8: anything but 1 is filled with one byte per sample.
  uint16_t bits = 8;
  uint16_t samples = 1;  // 1 grey or bilevel, 3 RGB, 4 RGB and alpha, 1 with palette
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t compression = COMPRESSION_NONE;
  bool tiled = false;
  // Unused when tiled. With 5, a picture of 12 rows gets strips of 5, 5 and 2 rows.
  uint32_t rowsPerStrip = 5;
  std::optional<float> resolution{};
  std::optional<uint16_t> unit{};  // nothing: no unit tag at all
  bool secondPage = false;
};

// Fills the current directory of an open file. The tags that fix the layout must be set before the
// first tile or scanline, and the caller ends the page.
inline void WriteTiffPage(TIFF* tif, const GreyPicture& p, const TiffForm& f) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, f.compression);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The fourth sample is declared as alpha not multiplied into the colour; sampleRow stores it as
  // 255, fully opaque.
  if (f.samples == 4) {
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  if (f.resolution) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, *f.resolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, *f.resolution);
  }
  if (f.unit) TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, *f.unit);
  // An 8-bit palette takes 256 entries per channel, each 16 bits wide. Entries left at 0 are
  // black, which is how entry 7 gets its colour.
  std::vector<uint16_t> red(256, 0), green(256, 0), blue(256, 0);
  if (f.photometric == PHOTOMETRIC_PALETTE) {
    // Entry 7 black, entry 9 white, entry 3 a colour that is not black.
    red[9] = green[9] = blue[9] = 65535;
    red[3] = 100 << 8;
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  if (f.tiled) {
    // TIFF tile sides must be multiples of 16, so this is the smallest tile; the loops and
    // rowBytes below rely on the same 16.
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, f.rowsPerStrip);
  }
  const bool minIsWhite = f.photometric == PHOTOMETRIC_MINISWHITE;
  // Encodes count pixels of row y from x0 on, for strips and tiles alike. The assign clears the
  // buffer first, so 1-bit pixels need only set their ones, and unused bits at a row's end stay 0.
  auto sampleRow = [&](uint32_t y, uint32_t x0, uint32_t count, std::vector<uint8_t>& out) {
    out.assign(f.bits == 1 ? (count + 7) / 8 : std::size_t{count} * f.samples, 0);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t x = x0 + i;
      // Tiles at the right and lower edges reach past the picture; that part is white. At width 20
      // the second tile covers x 16 to 31, and 20 to 31 are padding.
      const uint8_t g = x < p.width && y < p.height ? p.at(x, y) : 255;
      if (f.bits == 1) {
        // The photometric tag decides the polarity: a set bit is black when the minimum is white,
        // and non-black otherwise.
        const bool one = minIsWhite ? g == 0 : g != 0;
        if (one) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
      } else if (f.photometric == PHOTOMETRIC_PALETTE) {
        out[i] = g == 0 ? 7 : ((x + y) % 2 == 0 ? 3 : 9);
      } else {
        for (uint16_t c = 0; c < f.samples; ++c) out[i * f.samples + c] = c == 3 ? 255 : g;
      }
    }
  };
  std::vector<uint8_t> row;
  if (f.tiled) {
    std::vector<uint8_t> tile(TIFFTileSize(tif));
    for (uint32_t ty = 0; ty < p.height; ty += 16) {
      for (uint32_t tx = 0; tx < p.width; tx += 16) {
        // Equals the size sampleRow gives for 16 pixels: 2 bytes at 1 bit, 48 for RGB. All 16 rows
        // are rewritten for each tile, so nothing of the previous one remains.
        const std::size_t rowBytes = f.bits == 1 ? 2 : 16u * f.samples;
        for (uint32_t r = 0; r < 16; ++r) {
          sampleRow(ty + r, tx, 16, row);
          std::memcpy(tile.data() + r * rowBytes, row.data(), rowBytes);
        }
        TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
      }
    }
  } else {
    for (uint32_t y = 0; y < p.height; ++y) {
      sampleRow(y, 0, p.width, row);
      TIFFWriteScanline(tif, row.data(), y, 0);
    }
  }
}

// Overwrites the file at path and leaves it there; an empty result means it could not be opened.
inline std::vector<uint8_t> WriteTiff(const GreyPicture& p, const TiffForm& f,
                                      const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return {};
  WriteTiffPage(tif, p, f);
  if (f.secondPage) {
    // Ends the first page; the next one starts with fresh tags, so WriteTiffPage sets them all
    // again.
    TIFFWriteDirectory(tif);
    // Grey 0 throughout makes this page entirely black, so reading it in place of the first one
    // shows.
    GreyPicture blank{p.width, p.height, std::vector<uint8_t>(p.grey.size(), 0)};
    WriteTiffPage(tif, blank, f);
  }
  // Closing writes out the last directory, so the file can be read back only after this.
  TIFFClose(tif);
  return ReadFileBytes(path);
}

// ---------------------------------------------------------------------------------------
// PNM, own writer: kind 1 to 6; maxValue for grey and colour kinds.

inline std::vector<uint8_t> WritePnm(const GreyPicture& p, int kind, uint32_t maxValue = 255) {
  std::string head = "P" + std::to_string(kind) + "\n# drawn in a test\n" +
                     std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
  // Bitmaps have no maximum value line, and their 1 means black, the reverse of the grey kinds.
  const bool bitmap = kind == 1 || kind == 4;
  if (!bitmap) head += std::to_string(maxValue) + "\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  const int channels = kind == 3 || kind == 6 ? 3 : 1;
  for (uint32_t y = 0; y < p.height; ++y) {
    // Packed bits, first pixel in the highest bit, each row filled up to a whole byte: width 10
    // takes 2 bytes.
    if (kind == 4) {
      std::vector<uint8_t> row((p.width + 7) / 8, 0);
      for (uint32_t x = 0; x < p.width; ++x) {
        if (p.at(x, y) == 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      out.insert(out.end(), row.begin(), row.end());
      continue;
    }
    for (uint32_t x = 0; x < p.width; ++x) {
      // With maxValue 15, grey 255 gives 15 and 128 gives 7.
      const uint32_t v = bitmap ? (p.at(x, y) == 0 ? 1 : 0) : p.at(x, y) * maxValue / 255;
      for (int c = 0; c < channels; ++c) {
        if (kind <= 3) {
          // Plain bitmaps may run their digits together.
          const std::string text = std::to_string(v) + (bitmap ? "" : " ");
          out.insert(out.end(), text.begin(), text.end());
        } else if (maxValue > 255) {
          // Above 255 the binary kinds take two bytes per sample, high byte first.
          out.push_back(static_cast<uint8_t>(v >> 8));
          out.push_back(static_cast<uint8_t>(v));
        } else {
          out.push_back(static_cast<uint8_t>(v));
        }
      }
    }
    // Line ends belong to the plain kinds only; in binary data the extra byte would shift all
    // later pixels.
    if (kind <= 3) out.push_back('\n');
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// BMP forms, own writer.

enum class BmpKind : uint8_t {
  Pal1TopDown, Pal2, Pal4, Pal8, Rle4, Rle8, Rgb16, Rgb16Mask565, Rgb24TopDown, Rgb32,
  Rgba32Fields, Pal8Core, Pal8V5,
};

// Overwrites in place and does not grow b, which must already reach at + bytes. 0x07E0 in 4 bytes
// is stored as E0 07 00 00.
inline void PutLe(std::vector<uint8_t>& b, std::size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline std::vector<uint8_t> WriteBmpForm(const GreyPicture& p, BmpKind kind,
                                         uint32_t pixelsPerMetre = 0) {
  using K = BmpKind;
  // The 12-byte core header has 3-byte palette entries and 16-bit sizes; the 124-byte one has room
  // for the channel masks inside it.
  const uint32_t headerSize = kind == K::Pal8Core ? 12
                              : kind == K::Pal8V5 || kind == K::Rgba32Fields ? 124
                                                                            : 40;
  const int bits = kind == K::Pal1TopDown ? 1
                   : kind == K::Pal2      ? 2
                   : kind == K::Pal4 || kind == K::Rle4 ? 4
                   : kind == K::Rgb16 || kind == K::Rgb16Mask565 ? 16
                   : kind == K::Rgb24TopDown ? 24
                   : kind == K::Rgb32 || kind == K::Rgba32Fields ? 32
                                                                 : 8;
  const uint32_t compression = kind == K::Rle8           ? 1
                               : kind == K::Rle4         ? 2
                               : kind == K::Rgb16Mask565 ? 3
                               : kind == K::Rgba32Fields ? 3
                                                         : 0;
  const bool topDown = kind == K::Pal1TopDown || kind == K::Rgb24TopDown;
  const uint32_t colours = bits <= 8 ? 1u << bits : 0;
  const uint32_t entryBytes = headerSize == 12 ? 3 : 4;
  // A 40-byte header has no mask fields, so the three masks follow it and push the pixels back: 14
  // + 40 + 12 = 66.
  const uint32_t masks = kind == K::Rgb16Mask565 ? 12 : 0;
  const uint32_t offset = 14 + headerSize + masks + colours * entryBytes;

  // Palette: index 0 a light colour, 1 black, 2 white, the rest white. The 1-bit form is
  // read without its palette: its 0 bits are black.
  auto indexOf = [&](uint32_t x, uint32_t y) -> uint32_t {
    if (bits == 1) return p.at(x, y) == 0 ? 0 : 1;
    // The checkerboard also keeps light pixels from forming runs in the RLE kinds: neighbours
    // differ, so only black runs exceed one pixel.
    return p.at(x, y) == 0 ? 1 : ((x + y) % 2 == 0 ? 0 : 2);
  };
  std::vector<uint8_t> pixels;
  // Rows fill up to 4 bytes: 10 pixels at 24 bits are 240 bits, stored in 32 bytes.
  const uint32_t rowBytes = (p.width * bits + 31) / 32 * 4;
  for (uint32_t s = 0; s < p.height; ++s) {
    const uint32_t y = topDown ? s : p.height - 1 - s;
    if (compression == 1 || compression == 2) {
      // Runs of one index per row, then an end of line.
      uint32_t x = 0;
      while (x < p.width) {
        // The count is one byte, so a run stops at 255: 300 black pixels become runs of 255 and
        // 45.
        uint32_t n = 1;
        while (x + n < p.width && n < 255 && indexOf(x + n, y) == indexOf(x, y)) ++n;
        const uint32_t i = indexOf(x, y);
        pixels.push_back(static_cast<uint8_t>(n));
        // An RLE4 byte holds two alternating indices; repeating the same one gives a single
        // colour, so index 1 is 0x11.
        pixels.push_back(static_cast<uint8_t>(compression == 2 ? (i << 4 | i) : i));
        x += n;
      }
      // A zero count is an escape: 0 0 ends a line, and 0 1 ends the bitmap after the last stored
      // row.
      pixels.push_back(0);
      pixels.push_back(s + 1 == p.height ? 1 : 0);
      continue;
    }
    std::vector<uint8_t> row(rowBytes, 0);
    for (uint32_t x = 0; x < p.width; ++x) {
      const uint8_t g = p.at(x, y);
      if (bits <= 8) {
        const uint32_t perByte = 8 / bits;
        // The leftmost pixel sits in the highest bits: at 2 bits, x = 5 goes into byte 1, shifted
        // by 8 - 2 * 2 = 4.
        row[x / perByte] |= static_cast<uint8_t>(indexOf(x, y) << (8 - bits * (x % perByte + 1)));
      } else if (bits == 16) {
        // Low bits are dropped to fit the fields: 255 gives 0xFFFF in 5-6-5 and 0x7FFF in 5-5-5,
        // while grey 128 gives 0x8410 in 5-6-5.
        const uint32_t v = kind == K::Rgb16Mask565 ? (g >> 3) << 11 | (g >> 2) << 5 | (g >> 3)
                                                   : (g >> 3) << 10 | (g >> 3) << 5 | (g >> 3);
        PutLe(row, 2 * x, v, 2);
      } else if (bits == 24) {
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = g;
      } else if (kind == K::Rgba32Fields) {
        // White pixels are clear black: composited over white they are white.
        PutLe(row, 4 * x, g == 0 ? 0xFF000000u : 0x00000000u, 4);
      } else {
        // The fourth byte of a plain 32-bit pixel is not alpha; it is left at 0.
        PutLe(row, 4 * x, uint32_t{g} << 16 | uint32_t{g} << 8 | g, 4);
      }
    }
    pixels.insert(pixels.end(), row.begin(), row.end());
  }

  // Zero filled, so header fields not set below read as 0, as does the fourth byte of each 4-byte
  // palette entry.
  std::vector<uint8_t> b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe(b, 10, offset, 4);
  PutLe(b, 14, headerSize, 4);
  if (headerSize == 12) {
    PutLe(b, 18, p.width, 2);
    PutLe(b, 20, p.height, 2);
    PutLe(b, 22, 1, 2);
    PutLe(b, 24, bits, 2);
  } else {
    PutLe(b, 18, p.width, 4);
    // A negative height marks rows stored top first: 3 rows become 0xFFFFFFFD.
    PutLe(b, 22, topDown ? static_cast<uint32_t>(-static_cast<int32_t>(p.height)) : p.height, 4);
    PutLe(b, 26, 1, 2);
    PutLe(b, 28, bits, 2);
    PutLe(b, 30, compression, 4);
    PutLe(b, 34, static_cast<uint32_t>(pixels.size()), 4);
    PutLe(b, 38, pixelsPerMetre, 4);
    PutLe(b, 42, pixelsPerMetre, 4);
  }
  // Offset 54 is 14 + 40, right behind the short header; the long header keeps its masks at the
  // same place, with alpha fourth.
  if (kind == K::Rgb16Mask565) {
    PutLe(b, 54, 0xF800, 4);
    PutLe(b, 58, 0x07E0, 4);
    PutLe(b, 62, 0x001F, 4);
  }
  if (kind == K::Rgba32Fields) {
    PutLe(b, 54, 0x00FF0000, 4);
    PutLe(b, 58, 0x0000FF00, 4);
    PutLe(b, 62, 0x000000FF, 4);
    PutLe(b, 66, 0xFF000000, 4);
  }
  for (uint32_t i = 0; i < colours; ++i) {
    const uint8_t level = i == 1 ? 0 : 255;
    const std::size_t at = 14 + headerSize + masks + i * entryBytes;
    b[at] = i == 0 && bits > 1 ? 255 : level;      // blue
    b[at + 1] = i == 0 && bits > 1 ? 220 : level;  // green
    b[at + 2] = i == 0 && bits > 1 ? 200 : level;  // red
    // The reverse of what indexOf stores, so a reader that applied this palette would show the
    // picture inverted.
    if (bits == 1) b[at] = b[at + 1] = b[at + 2] = i == 0 ? 255 : 0;  // palette says white first
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  // The total size is known only once the pixels are appended.
  PutLe(b, 2, static_cast<uint32_t>(b.size()), 4);
  return b;
}

}  // namespace pcb::test
