#include "filters/resample.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/cpu_features.h"
#include "base/parallel.h"
#include "raster/bit_words.h"

namespace pcb {

double ResampleRatio(uint32_t target, uint32_t source) {
  // The quotient is formed in extended precision and only then rounded to a double.
  return static_cast<double>(static_cast<long double>(target) / static_cast<long double>(source));
}

uint32_t SourceIndexFor(uint32_t n, double ratio, bool roundHalfUp, uint32_t sourceSize) {
  const double s =
      static_cast<double>(static_cast<long double>(n) / static_cast<long double>(ratio));
  // s is at most about 8 × 65535² / 65535, so 64 bits hold its integer part.
  uint64_t index = static_cast<uint64_t>(s);
  if (roundHalfUp && s - static_cast<double>(index) >= 0.5) ++index;
  return index > sourceSize - 1 ? sourceSize - 1 : static_cast<uint32_t>(index);
}

namespace {

constexpr std::size_t WordsForBits(std::size_t bits) { return (bits + 63) / 64; }

// Keeps bits 0 to width − 1 of a row of words whose bit 63 of word 0 is column 0.
void ClearBitsFrom(std::vector<uint64_t>& words, uint32_t width) {
  const std::size_t full = width / 64;
  if (full >= words.size()) return;
  words[full] &= (width % 64) == 0 ? 0 : ~uint64_t{0} << (64 - width % 64);
  for (std::size_t k = full + 1; k < words.size(); ++k) words[k] = 0;
}

// The "counts as black" bits of every sampled source row, ORed together, then widened by the
// neighbour columns; one bit per source column, nothing past the source width.
class BlackRowBuilder {
 public:
  BlackRowBuilder(const SourceBitmap& source, const ResampleSettings& settings)
      : source_(source),
        width_(static_cast<uint32_t>(source.width())),
        height_(static_cast<uint32_t>(source.height())),
        firstColumn_(source.firstColumn()),
        packedBytes_(BytesForPixels(width_ + firstColumn_ % 8, 1)),
        trueColour_(source.bitsPerPixel() == 24),
        invert_(settings.invert),
        rowBelow_(Includes(settings.rowCheckMode, 1)),
        rowAbove_(Includes(settings.rowCheckMode, 2)),
        columnRight_(Includes(settings.columnCheckMode, 1)),
        columnLeft_(Includes(settings.columnCheckMode, 2)),
        combined_(WordsForBits(width_) + 1, 0),
        scratch_(combined_.size(), 0) {}

  // Whether a neighbour row or column joins the sampled one.
  static bool JoinsNeighbours(const ResampleSettings& settings) {
    return Includes(settings.rowCheckMode, 1) || Includes(settings.rowCheckMode, 2) ||
           Includes(settings.columnCheckMode, 1) || Includes(settings.columnCheckMode, 2);
  }

  // Builds the row for source row v and its neighbour rows.
  const std::vector<uint64_t>& Build(uint32_t v) {
    LoadBlack(v, combined_);
    if (rowBelow_ && v < height_ - 1) OrBlack(v + 1);
    if (rowAbove_ && v > 0) OrBlack(v - 1);
    if (columnRight_ || columnLeft_) WidenByColumns();
    return combined_;
  }

 private:
  // Whether a check mode takes in neighbour 1 (below, right) or 2 (above, left); 3 takes both.
  static bool Includes(uint8_t mode, uint8_t neighbour) { return mode == neighbour || mode == 3; }

  void OrBlack(uint32_t v) {
    LoadBlack(v, scratch_);
    for (std::size_t k = 0; k < combined_.size(); ++k) combined_[k] |= scratch_[k];
  }

  void LoadBlack(uint32_t v, std::vector<uint64_t>& out) const {
    const uint8_t* row = source_.pixelRow(v);
    if (trueColour_) {
      LoadTrueColour(row + 3 * std::size_t{firstColumn_}, out);
    } else {
      LoadPacked(row + firstColumn_ / 8, out);
      ShiftToColumnZero(out, firstColumn_ % 8);
    }
    ClearBitsFrom(out, width_);
  }

  // Moves a row loaded from the byte that holds its first column so that the first column is
  // bit 63 of word 0.
  static void ShiftToColumnZero(std::vector<uint64_t>& out, uint32_t shift) {
    if (shift == 0) return;
    const std::size_t n = out.size();
    for (std::size_t k = 0; k + 1 < n; ++k) out[k] = out[k] << shift | out[k + 1] >> (64 - shift);
    out[n - 1] <<= shift;
  }

  void LoadPacked(const uint8_t* row, std::vector<uint64_t>& out) const {
    // Black is a 0 bit unless inverted. The row may end the buffer: no load passes its pixels.
    const uint64_t flip = invert_ ? 0 : ~uint64_t{0};
    std::size_t k = 0;
    for (; 8 * k + 8 <= packedBytes_; ++k) out[k] = LoadWordBE(row + 8 * k) ^ flip;
    if (8 * k < packedBytes_) {
      uint64_t w = 0;
      for (std::size_t b = 8 * k; b < packedBytes_; ++b)
        w |= uint64_t{row[b]} << (56 - 8 * (b - 8 * k));
      out[k] = w ^ flip;
    }
  }

  void LoadTrueColour(const uint8_t* row, std::vector<uint64_t>& out) const {
    for (uint64_t& w : out) w = 0;
    for (uint32_t n = 0; n < width_; ++n) {
      const uint8_t* p = row + 3 * std::size_t{n};
      const bool black = ((p[0] | p[1] | p[2]) == 0) != invert_;
      out[n / 64] |= uint64_t{black} << (63 - n % 64);
    }
  }

  // Column c + 1 and c − 1 join column c. The zero bits past the width and before column 0
  // stand for the neighbours that do not exist at the two edges.
  void WidenByColumns() {
    const std::size_t n = combined_.size();
    for (std::size_t k = 0; k < n; ++k) scratch_[k] = combined_[k];
    for (std::size_t k = 0; k < n; ++k) {
      const uint64_t w = scratch_[k];
      if (columnRight_) {
        const uint64_t next = k + 1 < n ? scratch_[k + 1] : 0;
        combined_[k] |= w << 1 | next >> 63;
      }
      if (columnLeft_) {
        const uint64_t previous = k > 0 ? scratch_[k - 1] : 0;
        combined_[k] |= w >> 1 | previous << 63;
      }
    }
    ClearBitsFrom(combined_, width_);
  }

  const SourceBitmap& source_;
  uint32_t width_;
  uint32_t height_;
  uint32_t firstColumn_;
  std::size_t packedBytes_;  // of a 1-bit row, from the byte that holds the first column
  bool trueColour_;
  bool invert_;
  bool rowBelow_, rowAbove_, columnRight_, columnLeft_;
  std::vector<uint64_t> combined_;
  std::vector<uint64_t> scratch_;
};

// Writes the first `stride` bytes of a row of words (bit 63 of word 0 first) into a raster row.
void StoreRow(const std::vector<uint64_t>& words, uint8_t* row, uint32_t stride) {
  uint32_t k = 0;
  for (; 8 * k + 8 <= stride; ++k) StoreWordBE(row + 8 * k, words[k]);
  if (8 * k < stride) StoreWordBEWithin(row + 8 * k, words[k], stride - 8 * k);
}

// Dot by dot through the column table; the portable way, and the one for any pattern.
void GatherColumns(const std::vector<uint64_t>& black, const std::vector<uint32_t>& columns,
                   std::vector<uint64_t>& out) {
  const std::size_t count = columns.size();
  const uint32_t* c = columns.data();
  const uint64_t* b = black.data();
  std::size_t x = 0;
  std::size_t k = 0;
  for (; x + 64 <= count; x += 64, ++k) {
    // Four independent chains of 16 dots each keep the shifts from serialising.
    uint64_t acc[4] = {0, 0, 0, 0};
    for (std::size_t t = 0; t < 16; ++t) {
      for (std::size_t q = 0; q < 4; ++q) {
        const uint32_t n = c[x + 16 * q + t];
        acc[q] = acc[q] << 1 | (b[n >> 6] >> (~n & 63) & 1);
      }
    }
    out[k] = acc[0] << 48 | acc[1] << 32 | acc[2] << 16 | acc[3];
  }
  if (x < count) {
    uint64_t acc = 0;
    const std::size_t rest = count - x;
    for (std::size_t t = 0; t < rest; ++t) {
      const uint32_t n = c[x + t];
      acc = acc << 1 | (b[n >> 6] >> (~n & 63) & 1);
    }
    out[k] = acc << (64 - rest);
  }
}

// A stretch of one word of result dots whose source columns lie within the 64 columns from
// `sourceBit` on: the distinct columns as a mask over that window, and the first and the
// last dot of every run of dots that share a column, as masks over the result word (bit 63
// is the word's first dot).
struct GatherPiece {
  uint32_t word;
  uint32_t sourceBit;
  uint64_t columns;
  uint64_t firsts;
  uint64_t lasts;
};

// The column pattern, the same for every row: each word of result dots cut into pieces.
// Columns never decrease from dot to dot, so a piece ends where its window does.
std::vector<GatherPiece> GatherPieces(const std::vector<uint32_t>& columns) {
  std::vector<GatherPiece> pieces;
  const auto count = static_cast<uint32_t>(columns.size());
  for (uint32_t x = 0; x < count;) {
    const uint32_t word = x / 64;
    const uint32_t wordEnd = std::min(count, 64 * word + 64);
    GatherPiece piece{word, columns[x], 0, 0, 0};
    uint32_t t = x;
    for (; t < wordEnd && columns[t] - piece.sourceBit < 64; ++t) {
      const uint64_t dot = uint64_t{1} << (63 - t % 64);
      if (t == x || columns[t] != columns[t - 1]) {
        piece.firsts |= dot;
        piece.columns |= uint64_t{1} << (63 - (columns[t] - piece.sourceBit));
      }
      if (t + 1 == wordEnd || columns[t + 1] != columns[t] ||
          columns[t + 1] - piece.sourceBit >= 64) {
        piece.lasts |= dot;
      }
    }
    pieces.push_back(piece);
    x = t;
  }
  return pieces;
}

// A stretch of one word of result dots whose source columns, all different, lie in one
// source word: the columns as a mask over that word, and the place of the stretch's last dot
// (its bit in the result word).
struct DistinctPiece {
  uint32_t sourceWord;
  uint32_t word;
  uint64_t columns;
  uint32_t shift;
  bool endsWord;  // the word's last piece
};

// The column pattern where every dot has a column of its own, as where a picture is made
// smaller: each word of result dots cut where a source word ends. The source words start
// `offset` bits before column 0. Empty when two dots share a column.
std::vector<DistinctPiece> DistinctPieces(const std::vector<uint32_t>& columns, uint32_t offset) {
  const auto count = static_cast<uint32_t>(columns.size());
  for (uint32_t x = 1; x < count; ++x) {
    if (columns[x] <= columns[x - 1]) return {};
  }
  std::vector<DistinctPiece> pieces;
  for (uint32_t x = 0; x < count;) {
    const uint32_t word = x / 64;
    const uint32_t wordEnd = std::min(count, 64 * word + 64);
    DistinctPiece piece{(columns[x] + offset) / 64, word, 0, 0, false};
    uint32_t t = x;
    for (; t < wordEnd && (columns[t] + offset) / 64 == piece.sourceWord; ++t) {
      piece.columns |= uint64_t{1} << (63 - (columns[t] + offset) % 64);
    }
    piece.shift = 63 - (t - 1) % 64;
    piece.endsWord = t == wordEnd;
    pieces.push_back(piece);
    x = t;
  }
  return pieces;
}

#if defined(__x86_64__)
#define PCB_HAS_BMI2_GATHER 1

// 64 source columns from `bit` on, the first in bit 63. `black` ends with a zero word.
inline uint64_t WindowAt(const uint64_t* black, uint32_t bit) {
  const uint32_t j = bit >> 6;
  const uint32_t r = bit & 63;
  return black[j] << r | (black[j + 1] >> 1) >> (63 - r);
}

// Each piece takes its distinct columns out of the window (pext), places them at the first
// and at the last dot of their runs (pdep), and fills every run from its first to its last
// dot: a run from bit h down to bit l is 2^(h+1) − 2^l, and runs do not overlap, so the first
// placement doubled less the second is every run at once (modulo 2^64, for a run from bit 63).
__attribute__((target("bmi2"))) void GatherPiecesBmi2(const std::vector<uint64_t>& black,
                                                      const std::vector<GatherPiece>& pieces,
                                                      std::vector<uint64_t>& out) {
  std::fill(out.begin(), out.end(), uint64_t{0});
  if (pieces.empty()) return;
  const uint64_t* b = black.data();
  uint64_t* o = out.data();
  // The pieces of a word come one after the other: they are put together in a register.
  uint32_t word = pieces.front().word;
  uint64_t dots = 0;
  for (const GatherPiece& p : pieces) {
    const uint64_t taken = __builtin_ia32_pext_di(WindowAt(b, p.sourceBit), p.columns);
    const uint64_t atFirsts = __builtin_ia32_pdep_di(taken, p.firsts);
    const uint64_t atLasts = __builtin_ia32_pdep_di(taken, p.lasts);
    if (p.word != word) {
      o[word] = dots;
      word = p.word;
      dots = 0;
    }
    dots |= (atFirsts << 1) - atLasts;
  }
  o[word] = dots;
}

// Each piece takes its columns out of its source word (pext) and puts them in its stretch of
// dots, the pieces of a word in turn. Every piece writes the word so far: the last one leaves
// it whole.
__attribute__((target("bmi2"))) void GatherDistinctBmi2(const std::vector<uint64_t>& black,
                                                        const std::vector<DistinctPiece>& pieces,
                                                        std::vector<uint64_t>& out) {
  std::fill(out.begin(), out.end(), uint64_t{0});
  const uint64_t* b = black.data();
  uint64_t* o = out.data();
  uint64_t dots = 0;
  for (const DistinctPiece& p : pieces) {
    dots |= __builtin_ia32_pext_di(b[p.sourceWord], p.columns) << p.shift;
    o[p.word] = dots;
    dots = p.endsWord ? 0 : dots;
  }
}

// The same straight from a 1-bit source row that no neighbour row or column joins: `row`
// starts at the byte of the first column and holds `bytes` bytes of it; black is a 0 bit
// unless `flip` is 0. No load reaches past the row's bytes.
__attribute__((target("bmi2"))) void GatherDirectBmi2(const uint8_t* row, std::size_t bytes,
                                                      uint64_t flip,
                                                      const std::vector<DistinctPiece>& pieces,
                                                      std::vector<uint64_t>& out) {
  std::fill(out.begin(), out.end(), uint64_t{0});
  uint64_t* o = out.data();
  uint64_t dots = 0;
  for (const DistinctPiece& p : pieces) {
    const std::size_t at = std::size_t{8} * p.sourceWord;
    // Only a row's last word may be short.
    const uint64_t w =
        at + 8 <= bytes ? LoadWordBE(row + at) : LoadWordBEWithin(row + at, bytes - at);
    dots |= __builtin_ia32_pext_di(w ^ flip, p.columns) << p.shift;
    o[p.word] = dots;
    dots = p.endsWord ? 0 : dots;
  }
}

#endif

}  // namespace

bool FastGatherAvailable() {
#ifdef PCB_HAS_BMI2_GATHER
  return CpuHasBmi2();
#else
  return false;
#endif
}

void ResampleToRaster(const SourceBitmap& source, MonoRaster& raster,
                      const ResampleSettings& settings, GatherKernel kernel) {
  if (!IsReadableSource(source)) {
    // Nothing can be read: the raster, whatever it held, comes out white.
    std::fill(raster.bytes().begin(), raster.bytes().end(), uint8_t{0});
    return;
  }
  if (raster.width() == 0 || raster.height() == 0) return;
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  const uint32_t stride = raster.stride();
  const uint32_t sourceWidth = static_cast<uint32_t>(source.width());
  const uint32_t sourceHeight = static_cast<uint32_t>(source.height());
  const double ratioX = ResampleRatio(width, sourceWidth);
  const double ratioY = ResampleRatio(height, sourceHeight);
  const bool roundColumns = settings.roundingHorizontal == 1;
  const bool roundRows = settings.roundingVertical == 1;

  // Dots past the width are masked off after every row, so only the first `width` columns
  // are looked up; the column depends on x alone and is the same for every row, as the
  // source row is for every dot of a row.
  std::vector<uint32_t> columns(width);
  bool identity = width <= sourceWidth;
  for (uint32_t x = 0; x < width; ++x) {
    columns[x] = SourceIndexFor(x, ratioX, roundColumns, sourceWidth);
    identity = identity && columns[x] == x;
  }
  std::vector<uint32_t> rows(height);
  for (uint32_t j = 0; j < height; ++j) {
    rows[j] = SourceIndexFor(j, ratioY, roundRows, sourceHeight);
  }

  const bool fast = !identity && kernel == GatherKernel::Best && FastGatherAvailable();
  // A 1-bit source that no neighbour row or column joins is gathered from straight away.
  const bool oneBit = source.bitsPerPixel() == 1;
  const bool direct = fast && oneBit && !BlackRowBuilder::JoinsNeighbours(settings);
  const uint32_t firstColumn = source.firstColumn();
  const std::vector<DistinctPiece> distinct =
      fast ? DistinctPieces(columns, direct ? firstColumn % 8 : 0) : std::vector<DistinctPiece>{};
  const std::size_t directBytes = BytesForPixels(sourceWidth + firstColumn % 8, 1);
  const uint64_t flip = settings.invert ? 0 : ~uint64_t{0};
  const std::vector<GatherPiece> pieces =
      fast && distinct.empty() ? GatherPieces(columns) : std::vector<GatherPiece>{};

  // Every raster row is made from its own source rows alone, so bands of rows go to the
  // threads; each band has its own buffers.
  ParallelFor(height, 32, [&](std::size_t first, std::size_t last) {
    BlackRowBuilder builder(source, settings);
    std::vector<uint64_t> gathered(WordsForBits(std::size_t{stride} * 8), 0);
    const std::vector<uint64_t>* dots = nullptr;  // the dots of the last row built
    uint32_t cachedRow = 0;
    for (auto j = static_cast<uint32_t>(first); j < last; ++j) {
      const uint32_t v = rows[j];
      // The sampled rows depend on v alone, so a repeated v repeats the dots of the row.
      if (dots == nullptr || v != cachedRow) {
        dots = &gathered;
#ifdef PCB_HAS_BMI2_GATHER
        if (direct && !distinct.empty()) {
          GatherDirectBmi2(source.pixelRow(v) + firstColumn / 8, directBytes, flip, distinct,
                           gathered);
        } else {
          const std::vector<uint64_t>& black = builder.Build(v);
          if (identity) {
            dots = &black;
          } else if (!distinct.empty()) {
            GatherDistinctBmi2(black, distinct, gathered);
          } else if (fast) {
            GatherPiecesBmi2(black, pieces, gathered);
          } else {
            GatherColumns(black, columns, gathered);
          }
        }
#else
        const std::vector<uint64_t>& black = builder.Build(v);
        if (identity) {
          dots = &black;
        } else {
          GatherColumns(black, columns, gathered);
        }
#endif
        cachedRow = v;
      }
      uint8_t* row = raster.row(j);
      StoreRow(*dots, row, stride);
      row[stride - 1] &= raster.lastByteMask();
    }
  });
}

}  // namespace pcb
