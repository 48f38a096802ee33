#include "picture_io/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace pcb {
namespace {

struct WriteTarget {
  ByteSink* sink;
  bool failed = false;
};

void WriteToSink(png_structp png, png_bytep data, png_size_t length) {
  auto* target = static_cast<WriteTarget*>(png_get_io_ptr(png));
  if (target->failed) return;
  if (target->sink->write({data, length}) != length) target->failed = true;
}

void NoFlush(png_structp) {}

// libpng reports errors by longjmp; nothing with a destructor may live between setjmp and it,
// so the rows are filled into a buffer owned outside this function.
bool WriteRows(png_structp png, png_infop info, uint32_t width, uint32_t height,
               uint32_t pixelsPerMetre, const RgbRowFiller& fillRow, std::vector<uint8_t>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, pixelsPerMetre, pixelsPerMetre, PNG_RESOLUTION_METER);
  // Artwork is long runs of one colour: the fastest level already packs it well, and the
  // filters' search would cost more than it saves.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    fillRow(y, row);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

bool WriteRgbPng(ByteSink& sink, uint32_t width, uint32_t height, uint32_t pixelsPerMetre,
                 const RgbRowFiller& fillRow) {
  if (width == 0 || height == 0) return false;
  std::vector<uint8_t> row(std::size_t{width} * 3);
  WriteTarget target{&sink};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (info != nullptr) {
    png_set_write_fn(png, &target, &WriteToSink, &NoFlush);
    ok = WriteRows(png, info, width, height, pixelsPerMetre, fillRow, row);
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return ok && !target.failed;
}

}  // namespace pcb
