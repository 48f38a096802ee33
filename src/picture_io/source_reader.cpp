/*
 * Turns a file's bytes into a PictureRead in two steps: the leading bytes and, for a BMP, a few
 * header fields pick a format, then that format's reader decodes the picture. A stored BMP skips
 * decoding, and its block is moved into the source as it is. Decoded pictures get their resolution
 * written into the BMP header, so both routes state it in the same fields.
 */
#include "picture_io/source_reader.h"

#include <algorithm>

#include "picture_io/bmp_forms.h"
#include "picture_io/png_reader.h"
#include "picture_io/pnm_reader.h"
#include "picture_io/tiff_reader.h"

namespace pcb {

PictureFormat DetectPictureFormat(std::span<const uint8_t> bytes, BlackRule rule) {
  if (LooksLikePng(bytes)) return PictureFormat::Png;
  if (LooksLikeTiff(bytes)) return PictureFormat::Tiff;
  if (LooksLikePnm(bytes)) return PictureFormat::Pnm;
  if (!LooksLikeBmp(bytes)) return PictureFormat::StoredBmp;
  // Only the header is copied, at most 54 bytes, so that SourceBitmap's accessors can be used
  // without duplicating the whole picture.
  const SourceBitmap header(ByteBlock(bytes.begin(),
                                                 bytes.begin() + std::min<std::size_t>(
                                                                     bytes.size(), 54)));
  if (!header.hasHeader()) return PictureFormat::StoredBmp;
  // The fields the stored path has always read, and nothing else, decide; the oldest header
  // keeps its fields elsewhere and is decoded.
  const bool coreHeader = header.bytes()[14] == 12 && header.bytes()[15] == 0 &&
                          header.bytes()[16] == 0 && header.bytes()[17] == 0;
  const uint16_t depth = header.bitsPerPixel();
  // A height of zero or below fails here, so a top-down 24-bit file of height -100 is decoded even
  // without a threshold.
  const bool stored = !coreHeader && header.compression() == 0 && header.height() > 0 &&
                      (depth == 1 || (depth == 24 && !rule.threshold));
  return stored ? PictureFormat::StoredBmp : PictureFormat::BmpForm;
}

namespace {

// A decoded source carries the file's resolution in its header, as a stored BMP does.
PictureRead WithResolutionInHeader(PictureRead read) {
  if (read.status != PictureStatus::Ok || !read.resolution || !read.source.hasHeader()) {
    return read;
  }
  const std::span<uint8_t> b = read.source.bytes();
  // 300 dpi is stored as 11811, from 300 / 0.0254 = 11811.02.
  WriteLE32(b, kBmpXResolutionAt, NearestPixelsPerMetre(read.resolution->x));
  WriteLE32(b, kBmpYResolutionAt, NearestPixelsPerMetre(read.resolution->y));
  return read;
}

PictureRead Decode(std::span<const uint8_t> bytes, PictureFormat format, BlackRule rule) {
  switch (format) {
    case PictureFormat::Png:
      return ReadPng(bytes, rule);
    case PictureFormat::Tiff:
      return ReadTiff(bytes, rule);
    case PictureFormat::Pnm:
      return ReadPnm(bytes, rule);
    case PictureFormat::BmpForm:
      return ReadBmpForm(bytes, rule);
    case PictureFormat::StoredBmp:
      break;
  }
  return {};
}

}  // namespace

PictureRead ReadSourcePicture(ByteBlock bytes, BlackRule rule) {
  const PictureFormat format = DetectPictureFormat(bytes, rule);
  if (format != PictureFormat::StoredBmp) return WithResolutionInHeader(Decode(bytes, format, rule));
  PictureRead stored;
  stored.status = PictureStatus::Ok;
  // Has to come before the move below, which gives the block away.
  stored.resolution = BmpResolution(bytes);
  stored.source = SourceBitmap(std::move(bytes));
  return stored;
}

}  // namespace pcb
