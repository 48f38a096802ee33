// The box around the black pixels of a binary PBM (P4), as poppler's pdftoppm -mono writes it:
//
//   pbm_box FILE   ->   "box LEFT TOP RIGHT BOTTOM black COUNT"
//
// RIGHT and BOTTOM are exclusive, so RIGHT - LEFT is the width in pixels; COUNT equal to the
// box's area means the box is solid black (no smoothing or dithering at the edges inside).
// "box none" when there is no black pixel; exit status 2 when the file is no binary PBM.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Skips blanks and comments between the header's fields.
bool ReadHeaderNumber(std::istream& in, long& value) {
  for (;;) {
    const int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      in.get();
    } else {
      break;
    }
  }
  return static_cast<bool>(in >> value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::string magic(2, '\0');
  long width = 0, height = 0;
  if (!in.read(magic.data(), 2) || magic != "P4" || !ReadHeaderNumber(in, width) ||
      !ReadHeaderNumber(in, height) || width <= 0 || height <= 0) {
    return 2;
  }
  in.get();  // the single blank before the pixels
  const long rowBytes = (width + 7) / 8;
  std::vector<uint8_t> row(static_cast<std::size_t>(rowBytes));
  long left = width, right = -1, top = -1, bottom = -1;
  unsigned long long black = 0;
  for (long y = 0; y < height; ++y) {
    if (!in.read(reinterpret_cast<char*>(row.data()), rowBytes)) return 2;
    // Bits beyond the width are padding, not picture.
    if (width % 8 != 0) row.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
    long first = -1, last = -1;
    for (long i = 0; i < rowBytes; ++i) {
      const uint8_t b = row[static_cast<std::size_t>(i)];
      if (b == 0) continue;
      black += static_cast<unsigned>(std::popcount(b));
      if (first < 0) first = i * 8 + std::countl_zero(b);
      last = i * 8 + 7 - std::countr_zero(b);
    }
    if (first < 0) continue;
    if (top < 0) top = y;
    bottom = y;
    if (first < left) left = first;
    if (last > right) right = last;
  }
  if (top < 0) {
    std::puts("box none");
    return 0;
  }
  std::printf("box %ld %ld %ld %ld black %llu\n", left, top, right + 1, bottom + 1, black);
  return 0;
}
