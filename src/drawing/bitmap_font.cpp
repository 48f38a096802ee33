/*
 * Draws labels by looking each character up in a fixed table of bit patterns and painting every
 * set bit as a filled square. ForEachCharacter decodes the UTF-8 text for both public functions,
 * so TextWidth measures the same characters, broken bytes included, that DrawText paints. DrawText
 * takes each glyph from GlyphOf, which folds small letters to capitals first, and leaves the
 * clipping of the squares to FillRect. No state is kept between calls.
 */
#include "drawing/bitmap_font.h"

#include <array>
#include <cstdint>

#include "drawing/drawing.h"

namespace pcb {
namespace {

// Rows run from top to bottom and use only the low kGlyphWidth bits.
struct Glyph {
  char32_t code;
  std::array<uint8_t, kGlyphHeight> rows;  // bit 4 is the leftmost font pixel
};

// clang-format off
constexpr std::array kGlyphs{
    Glyph{U' ', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000}},
    Glyph{U'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    Glyph{U'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    Glyph{U'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    Glyph{U'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    Glyph{U'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    Glyph{U'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    Glyph{U'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    Glyph{U'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    Glyph{U'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    Glyph{U'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    Glyph{U'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    Glyph{U'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    Glyph{U'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    Glyph{U'D', {0b11100, 0b10010, 0b10001, 0b10001, 0b10001, 0b10010, 0b11100}},
    Glyph{U'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    Glyph{U'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    Glyph{U'G', {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}},
    Glyph{U'H', {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    Glyph{U'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    Glyph{U'J', {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}},
    Glyph{U'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}},
    Glyph{U'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}},
    Glyph{U'M', {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}},
    Glyph{U'N', {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001}},
    Glyph{U'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    Glyph{U'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    Glyph{U'Q', {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}},
    Glyph{U'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    Glyph{U'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    Glyph{U'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    Glyph{U'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    Glyph{U'V', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    Glyph{U'W', {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010}},
    Glyph{U'X', {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}},
    Glyph{U'Y', {0b10001, 0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100}},
    Glyph{U'Z', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111}},
    Glyph{U'Ä', {0b01010, 0b00000, 0b01110, 0b10001, 0b11111, 0b10001, 0b10001}},
    Glyph{U'Ö', {0b01010, 0b00000, 0b01110, 0b10001, 0b10001, 0b10001, 0b01110}},
    Glyph{U'Ü', {0b01010, 0b00000, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    Glyph{U'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    Glyph{U',', {0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b00100, 0b01000}},
    Glyph{U':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    Glyph{U'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    Glyph{U'+', {0b00000, 0b00100, 0b00100, 0b11111, 0b00100, 0b00100, 0b00000}},
    Glyph{U'/', {0b00000, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b00000}},
    Glyph{U'%', {0b11000, 0b11001, 0b00010, 0b00100, 0b01000, 0b10011, 0b00011}},
    Glyph{U'=', {0b00000, 0b00000, 0b11111, 0b00000, 0b11111, 0b00000, 0b00000}},
    Glyph{U'(', {0b00010, 0b00100, 0b01000, 0b01000, 0b01000, 0b00100, 0b00010}},
    Glyph{U')', {0b01000, 0b00100, 0b00010, 0b00010, 0b00010, 0b00100, 0b01000}},
    Glyph{U'°', {0b01100, 0b10010, 0b10010, 0b01100, 0b00000, 0b00000, 0b00000}},
    Glyph{U'×', {0b00000, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b00000}},
    Glyph{U'?', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b00000, 0b00100}},
};
// clang-format on

constexpr char32_t Capital(char32_t c) {
  // Both alphabets are contiguous, so g, 6 after a, becomes the letter 6 after A. A small letter
  // not handled here, such as ß, comes back unchanged and ends as the question mark.
  if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
  if (c == U'ä') return U'Ä';
  if (c == U'ö') return U'Ö';
  if (c == U'ü') return U'Ü';
  return c;
}

const Glyph& GlyphOf(char32_t c) {
  const char32_t capital = Capital(c);
  for (const Glyph& g : kGlyphs) {
    if (g.code == capital) return g;
  }
  // The question mark must stay the last entry of kGlyphs, since only its place makes it stand in
  // for unknown characters; a glyph appended after it would take over that role.
  return kGlyphs.back();
}

// Calls `each` with every character of a UTF-8 text; a broken sequence gives one U+FFFD.
template <typename Each>
void ForEachCharacter(std::string_view text, const Each& each) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      each(char32_t{lead});
      ++i;
      continue;
    }
    // A continuation byte (0x80 to 0xBF) in lead position gets length 1, which makes it invalid
    // below. The mask on the next line keeps the payload bits of the lead: 0x1F for two bytes,
    // 0x0F for three, 0x07 for four.
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = lead & (0x7Fu >> length);
    // Checked before the loop reads ahead, so a sequence cut off by the end of the text is not
    // read past it.
    bool valid = length > 1 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<uint8_t>(text[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0u) == 0x80u;
      // For ä, bytes C3 A4, the lead leaves 3, then 3 << 6 | 0x24 gives 0xE4.
      c = c << 6 | (next & 0x3Fu);
    }
    each(valid ? c : char32_t{0xFFFD});
    // After a broken sequence only one byte is skipped, so a good character right behind it
    // survives: 0xC3 followed by A gives U+FFFD and then A.
    i += valid ? static_cast<std::size_t>(length) : 1;
  }
}

}  // namespace

int64_t TextWidth(std::string_view text, uint32_t scale) {
  int64_t characters = 0;
  ForEachCharacter(text, [&](char32_t) { ++characters; });
  // Without this, an empty text would measure minus one font pixel.
  if (characters == 0) return 0;
  // Three characters at scale 2 give (3 × 6 − 1) × 2 = 34 dots.
  return (characters * kGlyphAdvance - (kGlyphAdvance - kGlyphWidth)) * int64_t{scale};
}

void DrawText(MonoRaster& raster, int64_t left, int64_t top, uint32_t scale,
              std::string_view text) {
  // Signed 64-bit, so that the products with column and row do not wrap at 32 bits and a negative
  // left or top stays negative.
  const int64_t s = scale;
  int64_t x = left;
  ForEachCharacter(text, [&](char32_t c) {
    const Glyph& glyph = GlyphOf(c);
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        // Column 0 tests bit 4 and column 4 tests bit 0, as the table is laid out.
        if ((glyph.rows[static_cast<std::size_t>(row)] >> (kGlyphWidth - 1 - column) & 1u) == 0) {
          continue;
        }
        const int64_t dotX = x + column * s;
        const int64_t dotY = top + row * s;
        FillRect(raster, {dotX, dotY, dotX + s, dotY + s});
      }
    }
    x += kGlyphAdvance * s;
  });
}

}  // namespace pcb
