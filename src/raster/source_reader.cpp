/*
 * Routes the bytes of a picture to the reader for its format. Signature tests run first, then the
 * BMP header fields decide whether the bytes are kept as they are or decoded. Bytes that match no
 * signature take the stored path too, with status Ok.
 */
#include "raster/source_reader.h"

#include "raster/bmp_forms.h"
#include "raster/png_reader.h"
#include "raster/pnm_reader.h"
#include "raster/tiff_reader.h"

namespace pcb {

PictureFormat DetectPictureFormat(std::span<const uint8_t> bytes, BlackRule rule) {
  if (LooksLikePng(bytes)) return PictureFormat::Png;
  if (LooksLikeTiff(bytes)) return PictureFormat::Tiff;
  if (LooksLikePnm(bytes)) return PictureFormat::Pnm;
  if (!LooksLikeBmp(bytes)) return PictureFormat::StoredBmp;
  // Copies at most 54 bytes, a 14-byte file header and a 40-byte info header, so detection costs
  // the same for any picture size.
  const SourceBitmap header(std::vector<uint8_t>(bytes.begin(),
                                                 bytes.begin() + std::min<std::size_t>(
                                                                     bytes.size(), 54)));
  if (!header.hasHeader()) return PictureFormat::StoredBmp;
  // The fields the stored path has always read, and nothing else, decide; the oldest header
  // keeps its fields elsewhere and is decoded.
  const bool coreHeader = header.bytes()[14] == 12 && header.bytes()[15] == 0 &&
                          header.bytes()[16] == 0 && header.bytes()[17] == 0;
  const uint16_t depth = header.bitsPerPixel();
  // A 24-bit picture is kept as stored when rule.threshold is unset but decoded when it is set; a
  // height of zero or below is decoded at either depth.
  const bool stored = !coreHeader && header.compression() == 0 && header.height() > 0 &&
                      (depth == 1 || (depth == 24 && !rule.threshold));
  return stored ? PictureFormat::StoredBmp : PictureFormat::BmpForm;
}

PictureRead ReadSourcePicture(std::vector<uint8_t> bytes, BlackRule rule) {
  switch (DetectPictureFormat(bytes, rule)) {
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
  PictureRead stored;
  stored.status = PictureStatus::Ok;
  // Must come before the next statement, which moves the bytes away.
  stored.resolution = BmpResolution(bytes);
  stored.source = SourceBitmap(std::move(bytes));
  return stored;
}

}  // namespace pcb
